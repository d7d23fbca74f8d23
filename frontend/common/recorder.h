// The headless host: the program in virtual time, answers and keys from options, and its
// outputs as sinks (hashes, PNG frames, a contact sheet, WAV, video through ffmpeg, progress).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/common/recorder_options.h"
#include "frontend/common/sink.h"
#include "platform/machine.h"

namespace host {

class HashSink;

// Exit statuses besides the program's own.
constexpr int kExitMaxFrames = 2;
constexpr int kExitUnavailable = 69;  // a tool an output needs is missing
constexpr int kExitOutputFailed = 74;

class Recorder final : public platform::Host {
public:
    explicit Recorder(RecorderOptions options);
    ~Recorder() override;

    // Runs the program to its end with the outputs of the options and any added sink; returns
    // the program's exit status, or one of the statuses above, or 128 + a signal that stopped it.
    int run();
    // An extra output, for tests; before run(). Sound reaches it when the options ask for sound.
    void add_sink(std::unique_ptr<Sink> sink) { extra_sinks_.push_back(std::move(sink)); }

    platform::Machine& machine() { return *machine_; }
    const std::vector<std::string>& hash_lines() const;
    uint64_t frames() const { return frames_; }
    const std::string& console() const { return console_; }

    void console_write(std::string_view text) override;
    int read_key() override;
    bool wants_frame(uint64_t number) override;
    void frame_composed(const platform::Frame& frame) override;
    void poll() override;

private:
    void open_sinks();
    void take_sound();
    void finish_sinks(bool interrupted);
    void abandon_sinks();

    RecorderOptions options_;
    std::unique_ptr<platform::Machine> machine_;
    std::vector<std::unique_ptr<Sink>> sinks_;
    std::vector<std::unique_ptr<Sink>> extra_sinks_;
    size_t finished_sinks_ = 0;
    HashSink* hashes_ = nullptr;
    size_t next_answer_ = 0;
    uint64_t frames_ = 0;
    uint64_t sound_taken_ = 0;  // stereo frames handed to the sinks
    std::vector<uint8_t> rgb_;
    std::string console_;
};

// Runs the program with these options in a copy of this process, whose demo state is still
// untouched as every start of the program is a fresh load; returns the frames of a run that
// ended with status 0, else 0.
uint64_t frames_in_fresh_process(RecorderOptions options);

}  // namespace host
