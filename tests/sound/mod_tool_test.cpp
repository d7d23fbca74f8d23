// unchained-mod as a user meets it: refused command lines, outputs that cannot be written,
// signals, and how long one pass of a song is.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/sound/loader_fixture.h"

namespace {

const std::string kTool = UNCHAINED_BINARY_DIR "/unchained-mod";
const std::string kMusic = UNCHAINED_SOURCE_DIR "/data/music.mod";

// The default -1 equals no status a test expects, so a run that got no temporary directory fails
// its checks.
struct ToolRun {
    int status = -1;  // exit status, or 128 + the signal that ended it
    std::string out, err;
};

// A file that is missing or cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Options {
    rlim_t file_size_limit = RLIM_INFINITY;
    const char* audio_driver = nullptr;
    int signal = 0;               // sent once ready() says the run is under way
    std::function<bool()> ready;  // polled every 10 ms, for at most 5 s
    std::string standard_output;  // instead of a file the test reads
};

// Only the parent returns from here. The child redirects its output, applies the limit and the
// driver to itself alone, then becomes the tool or exits.
pid_t spawn(const std::vector<std::string>& args, const Options& o, const std::string& out,
            const std::string& err) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const std::string to = o.standard_output.empty() ? out : o.standard_output;
    const int o_fd = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o_fd, 1);
    dup2(e_fd, 2);
    // A write past the limit raises SIGXFSZ, which ends a process by default. It fails with "File
    // too large" only if the process outlives that signal, so the test that sets a limit also
    // requires the tool to do so.
    if (o.file_size_limit != RLIM_INFINITY) {
        const rlimit limit{o.file_size_limit, o.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (o.audio_driver) setenv("SDL_AUDIODRIVER", o.audio_driver, 1);
    // execv wants writable char pointers and a null at the end. The pointers lead into tool and
    // copy, so both must stay alive and unchanged until the call.
    std::vector<char*> argv;
    std::string tool = kTool;
    argv.push_back(tool.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(kTool.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test process, which would otherwise run or be flushed twice.
    _exit(127);
}

// Gives -1 for a path that cannot be examined, which lets tests check that a file is absent and
// makes a "larger than" test false for it.
off_t size_of(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Runs the tool to its end and collects what it wrote. With standard_output set, the local out
// file is never created, so r.out is empty and its unlink does nothing.
ToolRun run(const std::vector<std::string>& args, const Options& o = {}) {
    char dir[] = "/tmp/unchained-mod-run-XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
    const pid_t pid = spawn(args, o, out, err);
    if (o.signal != 0) {
        // 500 waits of 10 ms make the 5 s. The signal goes out even if ready() never held. A child
        // that has already ended keeps its pid until waitpid below, so the signal cannot reach
        // another process.
        for (int i = 0; i < 500 && !(o.ready && o.ready()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, o.signal);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ToolRun r;
    // SIGINT is 2, so a tool killed by it and one that catches it and exits with 130 both give 130
    // here.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    unlink(out.c_str());
    unlink(err.c_str());
    rmdir(dir);
    return r;
}

// Everything in a directory.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    // A directory that cannot be opened gives an empty list, the same as one with nothing in it.
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so this has to be an array and not a
        // pointer to a literal.
        char name[] = "/tmp/unchained-mod-out-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~TempDir() {
        // A test may have taken away write permission, without which the entries could not be
        // unlinked. Only plain files are removed; a subdirectory would make rmdir fail.
        chmod(path.c_str(), 0700);
        for (const std::string& n : entries(path)) unlink((path + "/" + n).c_str());
        rmdir(path.c_str());
    }
};

TEST(ModToolCommandLine, RefusalsAndHelp) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;  // on standard error, or standard output for help
    };
    // The upper bound is 10 hours x 3600 s x 70 frames = 2520000, so that value passes the range
    // check and 2520001 does not. At the bound, 4 GiB leaves about 1704 bytes a tick, and the GUS
    // render needs more.
    const Case cases[] = {
        {{"--help"}, 0, "usage: unchained-mod info FILE"},
        {{"render", kMusic, "--help"}, 0, "usage: unchained-mod info FILE"},
        {{"render", kMusic, "-o", "x.wav", "--rate", "3891"}, 64, "--rate takes 3892..41000"},
        {{"trace", kMusic, "--ticks", "-5"},
         64,
         "--ticks takes 1..2520000 (ten hours of frames), not -5"},
        {{"render", kMusic, "-o", "x.wav", "--ticks", "-1"}, 64, "--ticks takes 1..2520000"},
        {{"render", kMusic, "-o", "x.wav", "--ticks", "0"}, 64, "not 0"},
        {{"render", kMusic, "-o", "x.wav", "--ticks", "+5"}, 64, "not +5"},
        {{"render", kMusic, "-o", "x.wav", "--ticks", "2520001"}, 64, "not 2520001"},
        {{"render", kMusic, "-o", "x.wav", "--ticks", "12abc"}, 64, "not 12abc"},
        {{"render", kMusic, "-o", "x.wav", "--ticks"}, 64, "--ticks needs a value"},
        {{"render", kMusic, "-o", "/tmp/never.wav", "--ticks", "2520000", "--device", "gus"},
         64,
         "2520000 ticks make a WAV of more than 4 GiB"},
        {{"info", "/nonexistent.mod"},
         1,
         "/nonexistent.mod: cannot open: No such file or directory"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        const std::string& text = c.status == 0 ? r.out : r.err;
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_NE(text.find(c.says), std::string::npos) << c.args.back() << ": " << text;
    }
    // The refusal has to come before the output is created. A file of this name left from
    // elsewhere would fail the check too.
    EXPECT_EQ(size_of("/tmp/never.wav"), -1);
}

// An output that cannot be written is an error with the path and the system's reason, and no
// file is left behind.
TEST(ModToolOutput, FailedWritesLeaveNoFile) {
    TempDir locked, limited;
    // The superuser writes into any directory; /proc takes no new files from anyone.
    const std::string unwritable = geteuid() == 0 ? "/proc" : locked.path;
    // Mode 0500 still allows listing, so entries() can see whether anything was left behind.
    chmod(locked.path.c_str(), 0500);
    struct Case {
        const char* what;
        std::string out;
        rlim_t limit;
        std::string says;
        // An empty string skips the check, as for /dev/full, which has no directory of its own to
        // look into.
        std::string dir;  // must stay empty
        const char* command = "render";
    };
    const Case cases[] = {
        {"a full disk", "/dev/full", RLIM_INFINITY,
         "cannot write /dev/full: No space left on device", ""},
        {"a trace to a full disk", "/dev/full", RLIM_INFINITY,
         "cannot write the trace: No space left on device", "", "trace"},
        {"an unwritable directory", unwritable + "/song.wav", RLIM_INFINITY,
         "cannot create " + unwritable + "/song.wav", locked.path},
        {"a file size limit", limited.path + "/song.wav", 64 * 1024,
         "cannot write " + limited.path + "/song.wav: File too large", limited.path},
    };
    for (const Case& c : cases) {
        Options o;
        o.file_size_limit = c.limit;
        // A trace goes to standard output, so its full disk is reached by redirecting descriptor
        // 1, while a render names its file with -o.
        const bool trace = std::string(c.command) == "trace";
        if (trace) o.standard_output = c.out;
        const ToolRun r = trace ? run({"trace", kMusic, "--ticks", "2000"}, o)
                                : run({"render", kMusic, "-o", c.out, "--ticks", "2000"}, o);
        EXPECT_EQ(r.status, 74) << c.what;
        EXPECT_NE(r.err.find("unchained-mod: " + c.says), std::string::npos)
            << c.what << ": " << r.err;
        if (!c.dir.empty()) {
            EXPECT_EQ(entries(c.dir), std::vector<std::string>{}) << c.what;
        }
    }
    // Run as the superuser, the case above lists the locked directory although the output was
    // aimed at /proc; this looks at the path really used.
    EXPECT_EQ(size_of(unwritable + "/song.wav"), -1);
}

// Reads four bytes, lowest first: 10 27 00 00 in hex gives 10000. The cast to uint8_t keeps a
// signed char of 0x80 or more from filling the upper bits with ones. The caller makes sure that at
// + 3 is inside the string.
uint32_t le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
           uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

// A signal during a render ends it at the next frame with a whole WAV of the sound so far; an
// interrupted play ends with 128 + the signal too.
TEST(ModToolSignals, InterruptedRenderKeepsAWholeWav) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir dir;
        const std::string out = dir.path + "/song.wav";
        Options o;
        o.signal = signal;
        // The render streams to a temporary file beside the output.
        o.ready = [&] {
            for (const std::string& n : entries(dir.path)) {
                // rfind from position 0 tests for a prefix, whatever follows ".part". Waiting for
                // more than 100,000 bytes puts the signal well into the sound data and supports
                // the size check on the finished file.
                if (n.rfind("song.wav.part", 0) == 0 && size_of(dir.path + "/" + n) > 100'000)
                    return true;
            }
            return false;
        };
        const ToolRun r = run({"render", kMusic, "-o", out, "--ticks", "2000000"}, o);
        EXPECT_EQ(r.status, 128 + signal) << signal;
        EXPECT_NE(r.err.find("interrupted; " + out + " holds the first"), std::string::npos)
            << r.err;
        const std::string wav = slurp(out);
        ASSERT_GT(wav.size(), 100'000u) << signal;
        // The size at byte 4 leaves out the 8 bytes of the RIFF tag and of the size itself.
        EXPECT_EQ(le32(wav, 4), wav.size() - 8) << signal;
        // The data size at byte 40 ends a 44-byte header. Chunks are padded to an even length
        // without counting the pad: 100001 bytes of sound make a file of 100001 + 1 + 44 = 100046.
        EXPECT_EQ(le32(wav, 40) + (le32(wav, 40) & 1), wav.size() - 44) << signal;
        // The temporary file must be gone, with only the finished output left.
        EXPECT_EQ(entries(dir.path), std::vector<std::string>{"song.wav"}) << signal;
    }
}

TEST(ModToolSignals, InterruptedPlayExits130) {
    Options o;
    // SDL's dummy driver needs no sound hardware, so the play also runs on a machine without any.
    o.audio_driver = "dummy";
    o.signal = SIGINT;
    const auto start = std::chrono::steady_clock::now();
    // Unlike the render, there is no growing file to watch, so elapsed time stands in for it. The
    // clock starts before the fork, so the 300 ms include the tool's start.
    o.ready = [&] {
        return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
    };
    const ToolRun r = run({"play", kMusic}, o);
    EXPECT_EQ(r.status, 130) << r.err;
}

// One pass ends when the song first enters a position it has played (speed 6: 384 ticks a
// pattern).
TEST(ModToolPass, EndsAtTheFirstPositionPlayedAgain) {
    struct Case {
        const char* what;
        std::vector<uint8_t> order;
        int jump_position;  // the position whose row 0 holds the effect, or -1
        uint8_t effect, parameter;
        size_t ticks;
    };
    // A pattern is 64 rows x 6 ticks = 384. In the second case positions 0 and 1 play whole, then
    // row 0 of position 2 takes its 6 ticks and jumps to position 1, already played: 774. In the
    // last two, row 0 leads straight back to position 0, so one row is the whole pass.
    const Case cases[] = {
        {"to the end and back to the start", {0, 1}, -1, 0, 0, 2 * 384},
        {"back to position 1", {0, 1, 2}, 2, 11, 1, 2 * 384 + 6},
        {"a jump on row 0 of position 0", {0, 1}, 0, 11, 0, 6},
        {"a break on row 0 of the only position", {0}, 0, 13, 0, 6},
    };
    for (const Case& c : cases) {
        fixture::ModuleRecipe m;
        m.order = c.order;
        m.song_length = uint8_t(c.order.size());
        m.samples = {fixture::SampleRecipe{8, 0, 64, 0, 1, fixture::ramp(16)}};
        // The note sits on channel 0 and the effect on channel 1, so neither overwrites the other
        // when both fall in row 0 of the same pattern.
        m.cell(int(c.order.size()) - 1, 0, 0, 1, 428);
        if (c.jump_position >= 0)
            m.cell(c.order[size_t(c.jump_position)], 0, 1, 0, 0, c.effect, c.parameter);
        fixture::TempFile f(m.bytes());
        const ToolRun r = run({"trace", f.path});
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        // Each tick is one line of the trace, so the case of 774 ticks must give 775 newlines.
        const size_t lines = size_t(std::count(r.out.begin(), r.out.end(), '\n'));
        EXPECT_EQ(lines, c.ticks + 1) << c.what;  // and the heading
    }
}

}  // namespace
