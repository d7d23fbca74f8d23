// A progress bar on standard error: frames recorded out of the run's length, and frames the
// video encoder has finished.
#pragma once
#include <cstdint>

#include "frontend/common/sink.h"

namespace host {

class ProgressSink final : public Sink {
public:
    explicit ProgressSink(uint64_t total_frames);  // 0: the length is not known

    void frame(const platform::Frame& frame, const std::vector<uint8_t>* rgb) override;
    void finish(bool interrupted) override;
    void abandon() override { finish(true); }
    // The encoder's count, which trails the recording and goes on after it.
    void encoded(uint64_t frames);

private:
    void draw();

    uint64_t total_;
    uint64_t recorded_ = 0;
    uint64_t encoded_ = 0;
    bool open_ = false;
};

}  // namespace host
