/*
 * Runs the program inside this process and feeds its pictures and sound to a list of sinks. The
 * machine gets the Recorder as its host, so keys, console text and frames come through the
 * overrides here while demo_main runs. run opens the sinks first, then starts the program,
 * collects the last sound and finishes the sinks in list order. Stop signals and the frame limit
 * leave the program by exception and still finish the outputs, while an OutputError abandons those
 * not yet finished.
 */
#include "frontend/common/recorder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "core/demo.h"
#include "frontend/common/hash_sink.h"
#include "frontend/common/media.h"
#include "frontend/common/module_trailer.h"
#include "frontend/common/png_sink.h"
#include "frontend/common/progress_sink.h"
#include "frontend/common/sheet_sink.h"
#include "frontend/common/video_sink.h"
#include "frontend/common/wav_sink.h"
#include "platform/keyboard.h"

namespace host {

namespace {

// The signal that asks the run to stop at the next frame; 0 while none came.
volatile std::sig_atomic_t stop_signal = 0;

// Only notes the number, as little else is allowed in a signal handler; frame_composed and poll
// turn it into an exception at a point where unwinding is possible.
void note_stop(int signal) { stop_signal = signal; }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Thrown from the frame where a stop signal was seen; caught around the main line.
struct Stopped {};

// While a run goes on: the stop signals are noted, a pipe whose reader died and a file size
// limit come back as write errors.
class RunSignals {
public:
    RunSignals() {
        // A signal left from an earlier run in this process must not stop this one.
        stop_signal = 0;
        struct sigaction note {};
        note.sa_handler = note_stop;
        sigemptyset(&note.sa_mask);
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &note, &saved_[i]);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        // Both signals end the process by default; ignored, they let the write fail with EPIPE or
        // EFBIG, which can be reported.
        sigaction(SIGPIPE, &ignore, &saved_pipe_);
        sigaction(SIGXFSZ, &ignore, &saved_size_);
    }
    ~RunSignals() {
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &saved_[i], nullptr);
        sigaction(SIGPIPE, &saved_pipe_, nullptr);
        sigaction(SIGXFSZ, &saved_size_, nullptr);
    }

private:
    struct sigaction saved_[std::size(kStopSignals)]{};
    struct sigaction saved_pipe_ {
    }, saved_size_{};
};

void report(const OutputError& e) {
    std::fprintf(stderr, "unchained-record: %s\n", e.message.c_str());
}

// The run's length in frames, learnt from a run with no outputs.
uint64_t run_length(const RecorderOptions& options) {
    // Copies what the program itself sees plus the frame limit. The video path stays empty, so
    // open_sinks in the child does not come back here and fork again.
    RecorderOptions bare;
    bare.answers = options.answers;
    bare.keys = options.keys;
    bare.arguments = options.arguments;
    bare.free_memory = options.free_memory;
    bare.program_path = options.program_path;
    bare.max_frames = options.max_frames;
    return frames_in_fresh_process(bare);
}

}  // namespace

uint64_t frames_in_fresh_process(RecorderOptions options) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        options.echo_console = false;
        options.progress = false;
        Recorder recorder(options);
        // A run cut off by the frame limit has status 2 and so counts as 0, an unknown length.
        const uint64_t frames = recorder.run() == 0 ? recorder.frames() : 0;
        // Leaves without the exit handlers and stream flushing inherited from the parent.
        _exit(write(fds[1], &frames, sizeof frames) == sizeof frames ? 0 : 1);
    }
    // The parent must drop its own write end, or the read below would wait forever when the child
    // dies without writing.
    close(fds[1]);
    uint64_t frames = 0;
    if (pid < 0 || read(fds[0], &frames, sizeof frames) != sizeof frames) frames = 0;
    close(fds[0]);
    // Reaps the child. The test matters, since waitpid with -1 would wait for any child.
    if (pid > 0) waitpid(pid, nullptr, 0);
    return frames;
}

Recorder::Recorder(RecorderOptions options) : options_(std::move(options)) {
    platform::MachineConfig config;
    config.clock = platform::ClockMode::Virtual;
    config.free_memory_bytes = options_.free_memory;
    config.argument_count = int(options_.arguments.size());
    config.program_path = options_.program_path;
    config.host_start_time = 0;
    // Sound is collected only for the outputs of the options that use it; an added sink alone does
    // not switch it on.
    config.collect_audio = !options_.wav.empty() || !options_.video.empty();
    machine_ = std::make_unique<platform::Machine>(*this, config);
}

Recorder::~Recorder() = default;

const std::vector<std::string>& Recorder::hash_lines() const {
    static const std::vector<std::string> none;
    return hashes_ ? hashes_->lines() : none;
}

void Recorder::console_write(std::string_view text) {
    console_.append(text);
    if (options_.echo_console) Host::console_write(text);
}

int Recorder::read_key() {
    if (next_answer_ < options_.answers.size()) return options_.answers[next_answer_++];
    return 27;  // the answers ran out: as at the end of input, Esc
}

void Recorder::open_sinks() {
    if (!options_.hashes.empty()) {
        auto sink = std::make_unique<HashSink>(options_.hashes);
        // A borrowed pointer for hash_lines; sinks_ owns the sink.
        hashes_ = sink.get();
        sinks_.push_back(std::move(sink));
    }
    if (!options_.wav.empty()) sinks_.push_back(std::make_unique<WavSink>(options_.wav));
    if (!options_.png_dir.empty())
        sinks_.push_back(std::make_unique<PngSink>(options_.png_dir, options_.png_frames,
                                                   options_.png_every, options_.scale));
    if (!options_.sheet.empty())
        sinks_.push_back(std::make_unique<SheetSink>(options_.sheet, options_.sheet_every));
    if (!options_.video.empty()) {
        ProgressSink* progress = nullptr;
        // Learning the length costs a complete extra run, so it is done only when a bar will be
        // seen on a terminal. It has to happen here, before demo_main has touched this process's
        // state.
        if (options_.progress && isatty(STDERR_FILENO)) {
            auto sink = std::make_unique<ProgressSink>(run_length(options_));
            progress = sink.get();
            sinks_.push_back(std::move(sink));
        }
        // The video finishes before the progress bar, which shows the encoding to its end.
        sinks_.insert(sinks_.end() - (progress ? 1 : 0),
                      std::make_unique<VideoSink>(
                          find_ffmpeg(), options_.video,
                          VideoSetup{options_.video_exact, options_.video_scale}, progress));
    }
    for (auto& sink : extra_sinks_) sinks_.push_back(std::move(sink));
    extra_sinks_.clear();
}

bool Recorder::wants_frame(uint64_t number) {
    for (const auto& sink : sinks_)
        if (sink->wants_frame(number)) return true;
    return false;
}

void Recorder::take_sound() {
    std::vector<int16_t>& pending = machine_->audio_pending();
    if (pending.empty()) return;
    for (const auto& sink : sinks_) sink->sound(pending.data(), pending.size(), sound_taken_);
    // The samples are interleaved left and right, so 1470 of them advance the position by 735. The
    // sinks above were given the position before this block.
    sound_taken_ += pending.size() / 2;
    pending.clear();
}

void Recorder::frame_composed(const platform::Frame& frame) {
    ++frames_;
    // The conversion to RGB is made at most once per frame and shared by the sinks that ask for
    // it; the others get null.
    bool rgb_made = false;
    for (const auto& sink : sinks_) {
        const bool rgb = sink->wants_rgb(frame.number);
        if (rgb && !rgb_made) {
            frame_rgb(frame, rgb_);
            rgb_made = true;
        }
        sink->frame(frame, rgb ? &rgb_ : nullptr);
    }
    take_sound();
    // Sends the bytes set for this frame; equal keys in a multimap keep the order in which they
    // were inserted.
    auto [first, last] = options_.keys.equal_range(frame.number);
    for (auto it = first; it != last; ++it) machine_->keyboard().send(it->second);
    // Checked after the sinks have the frame and its sound, so a stop does not leave some of them
    // a frame behind.
    if (stop_signal) throw Stopped{};
    // With a limit of 100 the exit is thrown during the hundredth call, after that frame was
    // delivered.
    if (frames_ >= options_.max_frames) {
        std::fprintf(stderr, "unchained-record: stopped after %llu frames\n",
                     (unsigned long long)frames_);
        throw platform::ProgramExit{kExitMaxFrames};
    }
}

void Recorder::poll() {
    if (stop_signal) throw Stopped{};
}

void Recorder::finish_sinks(bool interrupted) {
    // The member moves on only once finish has returned, so when one throws, abandon_sinks starts
    // with that same sink and leaves the completed ones alone.
    for (; finished_sinks_ < sinks_.size(); ++finished_sinks_)
        sinks_[finished_sinks_]->finish(interrupted);
}

void Recorder::abandon_sinks() {
    for (size_t i = finished_sinks_; i < sinks_.size(); ++i) sinks_[i]->abandon();
}

int Recorder::run() {
    // A strip or a copy can lose the music behind the program; the show then plays silent.
    std::error_code ignored;
    const std::string program =
        options_.program_path.empty()
            ? std::filesystem::read_symlink("/proc/self/exe", ignored).string()
            : options_.program_path;
    if (const auto problem = module_trailer_problem(program)) {
        std::fprintf(stderr, "unchained-record: no music behind %s (%s); the show plays silent\n",
                     program.c_str(), problem->c_str());
    }
    machine_->make_current();
    // Tested before anything runs, so a missing tool does not cost a whole recording.
    if (!options_.video.empty() && find_ffmpeg().empty()) {
        std::fprintf(stderr, "unchained-record: cannot write %s: ffmpeg is not on the PATH\n",
                     options_.video.c_str());
        return kExitUnavailable;
    }
    // Set up before the sinks open and restored on every way out of the function below.
    RunSignals signals;
    int status = 0;
    try {
        open_sinks();
        // The inner handlers take the normal ends of a run and fall through to the finishing
        // steps; an OutputError passes them and reaches the outer handler.
        try {
            status = demo_main();
        } catch (const platform::ProgramExit& e) {
            status = e.status;
        } catch (const Stopped&) {
        }
        // Sound produced after the last composed frame still has to reach the sinks before they
        // finish.
        machine_->sync_audio();
        take_sound();
        finish_sinks(stop_signal != 0);
    } catch (const OutputError& e) {
        report(e);
        abandon_sinks();
        return kExitOutputFailed;
    }
    // A noted signal outranks the program's status: SIGINT, number 2, gives 130.
    return stop_signal ? 128 + stop_signal : status;
}

}  // namespace host
