// A video through ffmpeg in one pass: the RGB frames and the sound from the first frame on go
// down two pipes, and ffmpeg encodes and muxes as they come, into a temporary file beside the
// output that is renamed when ffmpeg has finished.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/common/output_file.h"
#include "frontend/common/sink.h"

namespace host {

class ProgressSink;

// ffmpeg's path on the PATH, or empty.
std::string find_ffmpeg();

struct VideoSetup {
    bool exact = false;  // lossless RGB rather than 4:2:0 for common players
    int scale = 2;       // whole-pixel enlargement; even keeps 4:2:0 colour to one source pixel
};

class VideoSink final : public Sink {
public:
    // Starts ffmpeg; throws OutputError.
    VideoSink(const std::string& ffmpeg, std::string path, VideoSetup setup,
              ProgressSink* progress);
    ~VideoSink() override;

    bool wants_frame(uint64_t) const override { return true; }
    bool wants_rgb(uint64_t) const override { return true; }
    void frame(const platform::Frame& frame, const std::vector<uint8_t>* rgb) override;
    void sound(const int16_t* samples, size_t count, uint64_t first) override;
    void finish(bool interrupted) override;
    void abandon() override;

private:
    // Bytes on their way down one of ffmpeg's pipes.
    struct Stream {
        int fd = -1;
        std::vector<uint8_t> pending;
        size_t sent = 0;
        size_t waiting() const { return pending.size() - sent; }
    };
    void queue(Stream& stream, const void* data, size_t size);
    // Writes what the pipes take; waits while the picture has more than `most` bytes waiting.
    void pump(size_t most);
    void write_some(Stream& stream);
    void read_progress(bool wait);
    void close_pipes();
    int wait_for_ffmpeg();

    std::string path_;
    std::string temporary_;
    ProgressSink* progress_;
    int pid_ = -1;
    Stream video_;
    Stream audio_;
    int progress_fd_ = -1;
    std::string progress_text_;
    bool started_ = false;
    uint64_t first_sound_ = 0;  // stereo frame at the first picture's instant
};

}  // namespace host
