// The headless host: the program in virtual time, answers and keys from options, frames to
// PNG, a contact sheet, sound to WAV, video through ffmpeg, per-frame hashes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frontend/common/media.h"
#include "platform/machine.h"

namespace host {

struct RecorderOptions {
    std::vector<int> answers{'4'};
    std::multimap<uint64_t, uint8_t> keys;  // frame -> byte for the keyboard controller
    std::vector<std::string> arguments;     // handed to the program (which refuses them)
    uint32_t free_memory = 560'000;
    std::string program_path;               // empty: this executable
    std::string png_dir;
    std::set<uint64_t> png_frames;
    uint64_t png_every = 0;
    int scale = 1;
    std::string sheet;
    uint64_t sheet_every = 70;
    std::string wav;
    std::string video;
    std::string hashes;
    uint64_t max_frames = 30000;
    bool progress = true;
};

// Parses the command line; on an error prints the reason and returns false.
bool parse_recorder_options(int argc, char** argv, RecorderOptions& options, std::string& error);
extern const char kRecorderUsage[];

class Recorder final : public platform::Host {
public:
    explicit Recorder(RecorderOptions options);
    ~Recorder() override;

    // Runs the program to its end; returns its exit status.
    int run();

    platform::Machine& machine() { return *machine_; }
    const std::vector<std::string>& hash_lines() const { return hash_lines_; }
    uint64_t frames() const { return frames_; }
    const std::string& console() const { return console_; }

    void console_write(std::string_view text) override;
    int read_key() override;
    void frame_composed(const platform::Frame& frame) override;

private:
    void take_audio();
    bool start_video();
    void finish_video();
    void write_sheet();

    RecorderOptions options_;
    std::unique_ptr<platform::Machine> machine_;
    size_t next_answer_ = 0;
    uint64_t frames_ = 0;
    std::vector<std::string> hash_lines_;
    std::string console_;
    std::vector<uint8_t> rgb_;
    std::vector<std::vector<uint8_t>> thumbnails_;
    WavWriter wav_;
    std::string video_temp_;
    std::string audio_temp_;
    WavWriter video_audio_;
    std::FILE* video_pipe_ = nullptr;
    int video_pid_ = -1;
};

}  // namespace host
