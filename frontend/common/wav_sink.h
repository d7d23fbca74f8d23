// The whole sound output from power-on as 16-bit stereo WAV.
#pragma once
#include <string>

#include "frontend/common/output_file.h"
#include "frontend/common/sink.h"

namespace host {

class WavSink final : public Sink {
public:
    explicit WavSink(const std::string& path);  // throws OutputError

    void sound(const int16_t* samples, size_t count, uint64_t first) override;
    void finish(bool interrupted) override;
    void abandon() override { out_.discard(); }

private:
    OutputFile out_;
    uint64_t data_bytes_ = 0;
};

}  // namespace host
