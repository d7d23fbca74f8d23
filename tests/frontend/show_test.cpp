/*
 * Runs the whole show through the recorder and checks how it ends, that it repeats exactly, and
 * how the recorder's options are read. Tests that look at the machine afterwards use record(),
 * which runs the recorder inside the test process and copies out its final state. Tests that
 * compare frames use recorded_hashes(), which starts the recorder program anew each time and reads
 * back the file it wrote. The options test only parses command lines and runs no show.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "frontend/common/recorder.h"
#include "platform/dos.h"
#include "platform/pit.h"
#include "platform/vga.h"

namespace {

// Copied out of the recorder, which is gone once record() returns. The defaults are values a good
// run must replace.
struct ShowRun {
    int status = -1;
    std::vector<std::string> hashes;
    std::string console;
    bool text_mode = false;
    bool vectors_restored = false;
    uint32_t reload = 0;
    bool clock_set = false;
    uint64_t frames = 0;
};

// Takes the options by value and overrides the hash path and progress, so callers set only what
// their case is about. The machine is read after run(), since its final state is what counts.
ShowRun record(host::RecorderOptions o) {
    o.hashes = testing::TempDir() + "hashes.txt";
    o.progress = false;
    host::Recorder r(o);
    ShowRun run;
    run.status = r.run();
    run.hashes = r.hash_lines();
    run.console = r.console();
    platform::Machine& m = r.machine();
    // Mode 3 is the 80 by 25 colour text mode of the PC.
    run.text_mode = m.vga().mode() == 0x03;
    // Vectors 8 and 9 are the timer and keyboard interrupts, compared with the handlers the
    // machine began with.
    run.vectors_restored = m.vector(8) == m.default_vector(8) && m.vector(9) == m.default_vector(9);
    // A reload value that was written but has not taken effect yet wins over the current one; zero
    // means that none is pending.
    run.reload = m.pit().pending_reload() ? m.pit().pending_reload() : m.pit().reload();
    run.clock_set = m.dos().clock_was_set();
    run.frames = r.frames();
    return run;
}

// Each program run gets a process of its own, as each start of the program is a fresh load of
// its data; two runs in one process would share the demo's globals.
std::vector<std::string> recorded_hashes(const std::string& args, const std::string& name) {
    const std::string path = testing::TempDir() + name;
    const std::string command = UNCHAINED_BINARY_DIR "/unchained-record --quiet --hashes " + path +
                                " " + args + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Show, SilentRunEndsRestored) {
    host::RecorderOptions o;
    o.answers = {'4'};
    const ShowRun a = record(o);
    EXPECT_EQ(a.status, 0);
    EXPECT_TRUE(a.text_mode);
    EXPECT_TRUE(a.vectors_restored);
    // The timer's full count, which the PC starts with: 1193182 / 65536 gives about 18.2 ticks a
    // second.
    EXPECT_EQ(a.reload, 65536u);
    EXPECT_TRUE(a.clock_set);
    EXPECT_GE(a.frames, 128u);  // at least the final fade
}

TEST(Show, RunsAreIdentical) {
    const auto a = recorded_hashes("--answers 4", "first.txt");
    const auto b = recorded_hashes("--answers 4", "second.txt");
    // Two empty lists would be equal too, so this makes sure there is something to compare.
    ASSERT_GE(a.size(), 128u);
    EXPECT_EQ(a, b);
    const auto c = recorded_hashes("--answers 2,2,1,3", "blaster.txt");
    EXPECT_EQ(c, recorded_hashes("--answers 2,2,1,3", "blaster-again.txt"));
}

TEST(Show, RefusalsEndBeforeTheGraphicsMode) {
    struct Case {
        std::vector<std::string> arguments;
        uint32_t free_memory;
        std::vector<int> answers;
        std::string tail;
    } cases[] = {
        {{"x"}, 560000, {'4'}, "in this demo.\n"},
        {{}, 306663, {'4'}, "Insufficient main memory.\n"},
        {{}, 560000, {27}, "4: No soundcard\n"},
    };
    // A refusal is a normal end: status 0, no frame shown, and the expected text last on the
    // console.
    for (const Case& c : cases) {
        host::RecorderOptions o;
        o.arguments = c.arguments;
        o.free_memory = c.free_memory;
        o.answers = c.answers;
        const ShowRun r = record(o);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.frames, 0u);
        // Keeps the subtraction below from wrapping. For a tail of 14 characters and a console of
        // 100, the comparison starts at 86.
        ASSERT_GE(r.console.size(), c.tail.size());
        EXPECT_EQ(r.console.substr(r.console.size() - c.tail.size()), c.tail);
    }
}

TEST(Show, RecorderOptions) {
    const char* argv[] = {"unchained-record", "--answers", "2,1,esc", "--esc-at", "100", "--key-at",
                          "5:0x39",           "--frames",  "1,2",     "--png",    "dir"};
    host::RecorderOptions o;
    std::string error;
    ASSERT_EQ(
        host::parse_recorder_options(int(std::size(argv)), const_cast<char**>(argv), o, error),
        host::OptionsOutcome::run)
        << error;
    // Answers are stored as key codes, so "2,1,esc" becomes '2', '1' and 27.
    EXPECT_EQ(o.answers, (std::vector<int>{'2', '1', 27}));
    EXPECT_EQ(o.keys.count(100), 1u);
    EXPECT_EQ(o.keys.find(5)->second, 0x39);
    EXPECT_EQ(o.png_frames.size(), 2u);
    // --sound answers the dialogue as the window host's option does.
    const char* sound[] = {"unchained-record", "--sound", "sb16:240:3:30000"};
    host::RecorderOptions s;
    ASSERT_EQ(host::parse_recorder_options(3, const_cast<char**>(sound), s, error),
              host::OptionsOutcome::run)
        << error;
    // The four fields of the --sound value become the four dialogue keys 3, 4, 3, 4.
    EXPECT_EQ(s.answers, (std::vector<int>{'3', '4', '3', '4'}));
    struct Case {
        std::vector<const char*> args;
        host::OptionsOutcome outcome;
    } cases[] = {
        {{"--key-at", "5:300"}, host::OptionsOutcome::refused},
        {{"--every", "0"}, host::OptionsOutcome::refused},
        {{"--frames", "1,-2"}, host::OptionsOutcome::refused},
        {{"--video-scale", "7"}, host::OptionsOutcome::refused},
        {{"--max-frames"}, host::OptionsOutcome::refused},
        {{"--wav"}, host::OptionsOutcome::refused},
        {{"--quiet", "--video-exact", "--video-scale", "4"}, host::OptionsOutcome::run},
        {{"--answers", "4", "--help", "--bogus"}, host::OptionsOutcome::help},
        {{"--bogus"}, host::OptionsOutcome::refused},
        {{"--sound", "sb:999"}, host::OptionsOutcome::refused},
    };
    // Each case starts with fresh options and an empty reason, so nothing carries over. The
    // program name goes first, as in a real argv. In the --help case the unknown option after it
    // must not turn the outcome into a refusal.
    for (const Case& c : cases) {
        std::vector<const char*> line = {"unchained-record"};
        line.insert(line.end(), c.args.begin(), c.args.end());
        host::RecorderOptions parsed;
        std::string why;
        EXPECT_EQ(host::parse_recorder_options(int(line.size()), const_cast<char**>(line.data()),
                                               parsed, why),
                  c.outcome)
            << c.args[0];
        // A reason is given exactly when the line is refused; run and help leave it empty.
        EXPECT_EQ(why.empty(), c.outcome != host::OptionsOutcome::refused)
            << c.args[0] << ": " << why;
    }
}

}  // namespace
