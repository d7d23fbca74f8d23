// A video through ffmpeg in one pass: the RGB frames and the sound from the first frame on go
// down two pipes, and ffmpeg encodes and muxes as they come, into a temporary file beside the
// output that is renamed when ffmpeg has finished.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/common/output_file.h"
#include "frontend/common/sink.h"

namespace host {

class ProgressSink;

// ffmpeg's path on the PATH, or empty.
std::string find_ffmpeg();

struct VideoSetup {
    bool exact = false;  // lossless RGB rather than 4:2:0 for common players
    int scale = 3;       // whole-pixel enlargement
};

class VideoSink final : public Sink {
public:
    // Starts ffmpeg; throws OutputError.
    VideoSink(const std::string& ffmpeg, std::string path, VideoSetup setup, ProgressSink* progress);
    ~VideoSink() override;

    bool wants_frame(uint64_t) const override { return true; }
    bool wants_rgb(uint64_t) const override { return true; }
    void frame(const platform::Frame& frame, const std::vector<uint8_t>* rgb) override;
    void sound(const int16_t* samples, size_t count, uint64_t first) override;
    void finish(bool interrupted) override;
    void abandon() override;

private:
    void send(int& fd, const void* data, size_t size);
    void read_progress(bool wait);
    void close_pipes();
    int wait_for_ffmpeg();

    std::string path_;
    std::string temporary_;
    ProgressSink* progress_;
    int pid_ = -1;
    int video_fd_ = -1;
    int audio_fd_ = -1;
    int progress_fd_ = -1;
    std::string progress_text_;
    bool started_ = false;
    uint64_t first_sound_ = 0;  // stereo frame at the first picture's instant
};

}  // namespace host
