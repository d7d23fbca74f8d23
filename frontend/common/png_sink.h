// Chosen frames as DIR/frame-NNNNN.png, enlarged by whole pixels.
#pragma once
#include <set>
#include <string>

#include "frontend/common/sink.h"

namespace host {

class PngSink final : public Sink {
public:
    // Makes the directory; throws OutputError.
    PngSink(std::string dir, std::set<uint64_t> frames, uint64_t every, int scale);

    bool wants_frame(uint64_t number) const override { return wants_rgb(number); }
    bool wants_rgb(uint64_t number) const override;
    void frame(const platform::Frame& frame, const std::vector<uint8_t>* rgb) override;

private:
    std::string dir_;
    std::set<uint64_t> frames_;
    uint64_t every_;
    int scale_;
};

}  // namespace host
