// The recorder's outputs when something goes wrong: a failed write is reported with its path and
// reason and leaves nothing behind, a stop signal ends the run with what can be finished, and the
// video's sound and picture start together.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/common/recorder.h"

namespace fs = std::filesystem;

namespace {

// Serves as the file to execute, as the child's argv[0], and as the probe's program_path in
// recorded_onsets.
const char kRecorder[] = UNCHAINED_BINARY_DIR "/unchained-record";

// What the child sets up for itself between fork and exec. Being an aggregate, {c.file_size} alone
// leaves path null and so keeps the caller's PATH.
struct Limits {
    rlim_t file_size = RLIM_INFINITY;
    const char* path = nullptr;  // PATH for the recorder; null: as it is
};

struct Child {
    pid_t pid = -1;
    std::string stderr_path;
};

// Forks, runs the recorder and returns at once. The caller must hand the result to finish, which
// reaps the child. Standard error goes to stderr.txt in dir, a name left_in skips.
Child start(const std::vector<std::string>& args, const fs::path& dir, Limits limits = {}) {
    Child child;
    child.stderr_path = (dir / "stderr.txt").string();
    std::vector<char*> argv;
    std::vector<std::string> all = {kRecorder, "--quiet"};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the strings of `all`, so `all` must be complete before this loop and must
    // live until execv. The null entry ends the list for execv.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    child.pid = fork();
    if (child.pid == 0) {
        // 120 and 121 tell a failed setup or exec from the statuses the tests expect of the
        // recorder. _exit keeps the child from flushing the stdio buffers it inherited from the
        // test process, which would print that text twice.
        if (!std::freopen(child.stderr_path.c_str(), "w", stderr) ||
            !std::freopen("/dev/null", "w", stdout))
            _exit(120);
        // The limit survives execv. A write beyond it raises SIGXFSZ, which kills by default; only
        // if the signal is ignored or handled does the write fail with "File too large". The test
        // that expects status 74 therefore also checks that the recorder outlives the signal.
        const rlimit size{limits.file_size, limits.file_size};
        setrlimit(RLIMIT_FSIZE, &size);
        if (limits.path) setenv("PATH", limits.path, 1);
        execv(kRecorder, argv.data());
        _exit(121);
    }
    return child;
}

// Exit status, or 128 + the signal that ended the child.
int finish(const Child& child) {
    int status = 0;
    // Waits for the end and reaps the child, so call this once for each start. A child killed by
    // SIGTERM (15) and one that exits with 143 both give 143.
    waitpid(child.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file that cannot be opened gives an empty string, so a missing file looks like an empty one.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files the recorder left in dir, apart from the captured standard error.
std::vector<std::string> left_in(const fs::path& dir) {
    std::vector<std::string> names;
    // The walk is recursive and lists directories too: a lone "frames" means that the directory
    // stayed but holds nothing.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename() != "stderr.txt")
            names.push_back(entry.path().lexically_relative(dir));
    // Directory order is unspecified, so the names are sorted, and the lists they are compared
    // with must be in sorted order as well.
    std::sort(names.begin(), names.end());
    return names;
}

fs::path fresh_dir(const std::string& name) {
    const fs::path dir = fs::path(testing::TempDir()) / ("recorder-" + name);
    // Files from an earlier run would otherwise turn up in left_in.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

bool have_ffmpeg() { return std::system("command -v ffmpeg > /dev/null 2>&1") == 0; }

uint32_t le32(const std::string& s, size_t at) {
    // The cast to uint8_t comes first because a signed char of 0x80 or more would spread ones over
    // the higher bytes. Bytes 24 00 10 00 in hex give 0x00100024, or 1048612. The caller makes
    // sure that at + 3 is inside the string.
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
           uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

TEST(RecorderOutputs, FailedWritesAreReportedAndLeaveNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // "@" stands for the case's directory
        rlim_t file_size;
        const char* reason;             // in the one line on standard error
        // Must be sorted. Listing "file" here also keeps the plain file the loop creates;
        // otherwise it is removed before the run.
        std::vector<std::string> left;  // what may stay in the directory
    } cases[] = {
        {"wav-full", {"--wav", "/dev/full"}, RLIM_INFINITY, "/dev/full: No space left", {}},
        {"hashes-full", {"--hashes", "/dev/full"}, RLIM_INFINITY, "/dev/full: No space left", {}},
        // A path through a regular file cannot be written, not even by root.
        {"hashes-not-dir",
         {"--hashes", "@/file/hashes.txt"},
         RLIM_INFINITY,
         "Not a directory",
         {"file"}},
        {"sheet-not-dir",
         {"--sheet", "@/file/sheet.png"},
         RLIM_INFINITY,
         "Not a directory",
         {"file"}},
        {"png-not-dir",
         {"--png", "@/file", "--frames", "5"},
         RLIM_INFINITY,
         "Not a directory",
         {"file"}},
        {"wav-too-big",
         {"--answers", "2,2,1,3", "--wav", "@/show.wav"},
         200'000,
         "File too large",
         {}},
        {"png-too-big",
         {"--png", "@/frames", "--frames", "700", "--scale", "8"},
         20'000,
         "File too large",
         {"frames"}},
        {"hashes-too-big", {"--hashes", "@/hashes.txt"}, 50'000, "File too large", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = fresh_dir(c.name);
        std::ofstream(dir / "file") << "a file where a directory should be\n";
        std::vector<std::string> args;
        // With dir /tmp/recorder-wav-too-big, "@/show.wav" becomes
        // /tmp/recorder-wav-too-big/show.wav; other arguments pass unchanged.
        for (const std::string& a : c.args)
            args.push_back(a[0] == '@' ? dir.string() + a.substr(1) : a);
        if (std::find(c.left.begin(), c.left.end(), "file") == c.left.end())
            fs::remove(dir / "file");
        EXPECT_EQ(finish(start(args, dir, {c.file_size})), 74);
        const std::string message = read_file(dir / "stderr.txt");
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        // Exactly one newline: a second report of the same failure would fail the case.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(left_in(dir), c.left);
    }
}

TEST(RecorderOutputs, VideoWithoutFfmpegIsRefusedBeforeTheRun) {
    const fs::path dir = fresh_dir("no-ffmpeg");
    // execv takes the recorder's path as given and does not search PATH, so the recorder still
    // starts while a lookup of ffmpeg finds nothing. The WAV is requested as well to show that no
    // other output is left behind.
    EXPECT_EQ(
        finish(start({"--video", (dir / "show.mp4").string(), "--wav", (dir / "show.wav").string()},
                     dir, {RLIM_INFINITY, "/nonexistent"})),
        69);
    EXPECT_NE(read_file(dir / "stderr.txt").find("ffmpeg"), std::string::npos);
    EXPECT_TRUE(left_in(dir).empty());
}

// Stopped once the sound has passed one megabyte: the WAV's header states what it holds, the
// hashes and the video so far are written, and nothing temporary is left.
TEST(RecorderOutputs, StopSignalFinishesWhatItCan) {
    const bool video = have_ffmpeg();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const fs::path dir = fresh_dir("signal-" + std::to_string(signal));
        std::vector<std::string> args = {"--answers", "2,2,1,3",
                                         "--wav",     (dir / "show.wav").string(),
                                         "--hashes",  (dir / "hashes.txt").string(),
                                         "--sheet",   (dir / "sheet.png").string()};
        std::vector<std::string> expected = {"hashes.txt", "sheet.png", "show.wav"};
        if (video) {
            args.insert(args.end(), {"--video", (dir / "show.mp4").string(), "--video-scale", "1"});
            // Position 2 keeps the list sorted: hashes.txt, sheet.png, show.mp4, show.wav.
            expected.insert(expected.begin() + 2, "show.mp4");
        }
        const Child child = start(args, dir);
        // Polls every 20 ms. Matching on the extension instead of the full name also finds a WAV
        // that is still being written under another name.
        for (bool big = false; !big;) {
            usleep(20'000);
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.path().extension() == ".wav" && entry.file_size() > (1u << 20))
                    big = true;
            // WNOHANG returns 0 while the child runs. Without this check a run that ended below
            // one megabyte would leave the loop waiting forever. If it fires, the child is already
            // reaped and the test returns without calling finish.
            ASSERT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "the run ended before the signal";
        }
        kill(child.pid, signal);
        EXPECT_EQ(finish(child), 128 + signal);

        const std::string wav = read_file(dir / "show.wav");
        // Also guards the header reads below, the last of which touches byte 43.
        ASSERT_GT(wav.size(), 44u);
        // The RIFF size leaves out the first 8 bytes and the data size the whole 44-byte header. A
        // file of 1048620 bytes must state 1048612 and 1048576.
        EXPECT_EQ(le32(wav, 4), wav.size() - 8);
        EXPECT_EQ(le32(wav, 40), wav.size() - 44);
        const std::string hashes = read_file(dir / "hashes.txt");
        const auto lines = std::count(hashes.begin(), hashes.end(), '\n');
        EXPECT_GT(lines, 0);
        EXPECT_LT(lines, 8614);
        // A PNG starts with byte 0x89, followed by these three letters.
        EXPECT_EQ(read_file(dir / "sheet.png").substr(1, 3), "PNG");
        if (video) {
            // Counting packets makes ffprobe open and read the video, so a file without a usable
            // index fails here. Its answer is written to dir and must be removed before left_in
            // looks.
            const std::string probe =
                "ffprobe -v error -count_packets -select_streams v -show_entries "
                "stream=nb_read_packets -of csv=p=0 " +
                (dir / "show.mp4").string() + " > " + (dir / "packets").string();
            ASSERT_EQ(std::system(probe.c_str()), 0);
            EXPECT_GT(std::stoi(read_file(dir / "packets")), 0);
            fs::remove(dir / "packets");
        }
        EXPECT_EQ(left_in(dir), expected);
    }
}

// Where the picture first shows something and the sound first gets loud, in a run of the
// recorder itself: the first frame's time, the first frame that is not all black, and the
// first loud stereo frame since power-on.
constexpr int kLoud = 1000;

// -1 means not seen yet. The struct crosses a pipe as raw bytes, so it must hold plain values
// only, no pointers or strings.
struct Onsets {
    platform::Picos first_frame_time = -1;
    int64_t picture = -1;
    int64_t sound = -1;
};

// Notes each onset once and ignores what follows. It keeps a reference, so the Onsets must outlive
// the recorder that owns the sink.
class OnsetSink final : public host::Sink {
public:
    explicit OnsetSink(Onsets& onsets) : onsets_(onsets) {}
    bool wants_frame(uint64_t) const override { return onsets_.picture < 0; }
    bool wants_rgb(uint64_t) const override { return onsets_.picture < 0; }
    void frame(const platform::Frame& frame, const std::vector<uint8_t>* rgb) override {
        if (onsets_.first_frame_time < 0) onsets_.first_frame_time = frame.time;
        if (rgb && onsets_.picture < 0 &&
            std::any_of(rgb->begin(), rgb->end(), [](uint8_t c) { return c; }))
            onsets_.picture = int64_t(frame.number);
    }
    void sound(const int16_t* samples, size_t count, uint64_t first) override {
        // Samples alternate left and right while `first` counts stereo frames, hence i / 2: with
        // first = 1000, sample 5 is the right channel of frame 1002.
        for (size_t i = 0; i < count && onsets_.sound < 0; ++i)
            if (std::abs(samples[i]) > kLoud) onsets_.sound = int64_t(first + i / 2);
    }

private:
    Onsets& onsets_;
};

// In a process of its own, as every run of the program starts from freshly loaded data.
Onsets recorded_onsets(const fs::path& dir) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        host::RecorderOptions o;
        o.answers = {'2', '2', '1', '3'};
        o.wav = (dir / "probe.wav").string();
        o.max_frames = 600;
        o.program_path = kRecorder;  // the music rides behind the recorder
        o.progress = false;
        o.echo_console = false;
        // Declared before the recorder, whose sink writes into it.
        Onsets onsets;
        host::Recorder recorder(o);
        recorder.add_sink(std::make_unique<OnsetSink>(onsets));
        recorder.run();
        _exit(write(fds[1], &onsets, sizeof onsets) == sizeof onsets ? 0 : 1);
    }
    // With the parent's copy of the write end closed, the read ends even if the child dies without
    // writing; otherwise it would block forever.
    close(fds[1]);
    Onsets onsets;
    EXPECT_EQ(read(fds[0], &onsets, sizeof onsets), ssize_t(sizeof onsets));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return onsets;
}

// The first index of `unit` bytes in the decoded stream at which `loud` holds.
template <typename Loud>
int64_t first_decoded(const std::string& command, size_t unit, Loud loud) {
    std::FILE* in = popen(command.c_str(), "r");
    std::vector<uint8_t> block(unit);
    int64_t index = 0, found = -1;
    // A short block at the end of the stream is not judged, and -1 is returned if nothing matched.
    // After a match the pipe is closed while the decoder may still be writing, so its exit status
    // says nothing and is not checked.
    while (found < 0 && std::fread(block.data(), 1, unit, in) == unit) {
        if (loud(block)) found = index;
        ++index;
    }
    pclose(in);
    return found;
}

TEST(RecorderOutputs, VideoSoundAndPictureStartTogether) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const fs::path dir = fresh_dir("offset");
    const Onsets expected = recorded_onsets(dir);
    ASSERT_GE(expected.picture, 0);
    ASSERT_GE(expected.sound, 0);
    const fs::path video = dir / "show.mp4";
    ASSERT_EQ(finish(start({"--answers", "2,2,1,3", "--esc-at", "700", "--video-exact",
                            "--video-scale", "1", "--video", video.string()},
                           dir)),
              0);

    // About 14.27 ms, or 70.09 frames a second.
    const double frame_seconds = 359200.0 / 25175000.0;
    const int64_t rate = platform::Machine::kAudioRate;
    // The probe counts sound from power-on, so this finds the sample at which the first frame
    // appears. The product needs 128 bits: picoseconds times 44100 would overflow 64 bits after
    // about 209 seconds.
    const int64_t first_frame_sound =
        int64_t((__int128)expected.first_frame_time * rate / platform::kPicosPerSecond);
    // Positive when the sound comes after the picture. With sound at 100000, the first frame at
    // 11800, a rate of 44100 and picture 100, it is 2.0 - 1.4268 = 0.5732 seconds.
    const double expected_lead = double(expected.sound - first_frame_sound) / double(rate) -
                                 double(expected.picture) * frame_seconds;

    // One block is one 320 by 200 RGB frame, 192000 bytes, which holds only at --video-scale 1.
    // Any nonzero byte counts, so black must decode to exact zeros.
    const int64_t picture = first_decoded(
        "ffmpeg -v error -i " + video.string() + " -map 0:v -f rawvideo -pix_fmt rgb24 -",
        320 * 200 * 3, [](const std::vector<uint8_t>& frame) {
            return std::any_of(frame.begin(), frame.end(), [](uint8_t c) { return c; });
        });
    const int64_t sound = first_decoded(
        "ffmpeg -v error -i " + video.string() + " -map 0:a -f s16le -ac 2 -ar 44100 -", 4,
        [](const std::vector<uint8_t>& frame) {
            // Little-endian bytes are joined as an int and then narrowed to get the sign: 18 FC in
            // hex is 64536, which becomes -1000 and is just not loud.
            const int16_t left = int16_t(frame[0] | frame[1] << 8),
                          right = int16_t(frame[2] | frame[3] << 8);
            return std::abs(left) > kLoud || std::abs(right) > kLoud;
        });
    ASSERT_GE(picture, 0);
    ASSERT_GE(sound, 0);
    const double lead = double(sound) / double(rate) - double(picture) * frame_seconds;
    EXPECT_NEAR(lead, expected_lead, frame_seconds);
}

}  // namespace
