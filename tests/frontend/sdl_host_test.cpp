// The window host on SDL's offscreen video and dummy audio drivers, in real time.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

struct Result {
    int status = -1;
    std::string output;
};

Result run_show(const std::string& env, const std::string& args, const std::string& input) {
    const std::string command = "printf '" + input + "' | env " + env +
                                " " UNCHAINED_BINARY_DIR "/unchained " + args + " 2>&1";
    Result r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
    const int s = pclose(p);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

// Leaks inside the system's video and audio libraries are not ours to report; ours are.
const std::string kLeaks =
    "LSAN_OPTIONS=suppressions=" UNCHAINED_SOURCE_DIR "/tests/lsan-system-libraries.supp";
const std::string kOffscreen = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + kLeaks;

TEST(SdlHost, RunsTheSilentShowToItsEndWithTheDialogueAnsweredFromTheCommandLine) {
    // The answer appears as if typed, and the shell's prompt gets a line of its own after.
    const Result r = run_show(kOffscreen, "--dialogue terminal --sound none", "");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("4: No soundcard\n" + std::string(32, ' ') + "4\n"), std::string::npos)
        << r.output;
}

TEST(SdlHost, RefusesArguments) {
    const Result r = run_show(kOffscreen, "--dialogue terminal extra", "4");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              "Parameters neither needed nor accepted.\nBTW: We hadn't 3d-studio to create the "
              "objects in this demo.\n");
    // Options of the host's own are not the program's.
    const Result help = run_show(kOffscreen, "--help", "");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: unchained", 0), 0u) << help.output;
}

TEST(SdlHost, FallingBackToADriverThatShowsNothingIsNoDisplay) {
    const Result r =
        run_show("-u SDL_VIDEODRIVER DISPLAY= WAYLAND_DISPLAY= " + kLeaks, "--sound none", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.find("unchained: no display"), 0u) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

TEST(SdlHost, SaysSoWhenNoDisplayCanBeOpened) {
    const Result r = run_show("SDL_VIDEODRIVER=none-such DISPLAY= " + kLeaks, "", "4");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_NE(r.output.find("no display"), std::string::npos);
}

}  // namespace
