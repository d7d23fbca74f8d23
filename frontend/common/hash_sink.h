// Per-frame hashes: frame number, CRC-32 of the 64,000 colour indices and of the 768 DAC bytes.
#pragma once
#include <string>
#include <vector>

#include "frontend/common/output_file.h"
#include "frontend/common/sink.h"

namespace host {

class HashSink final : public Sink {
public:
    // Opens the output at once, so an unwritable path fails before the run. Throws OutputError.
    explicit HashSink(const std::string& path);

    bool wants_frame(uint64_t) const override { return true; }
    void frame(const platform::Frame& frame, const std::vector<uint8_t>* rgb) override;
    void finish(bool interrupted) override;
    void abandon() override { out_.discard(); }

    const std::vector<std::string>& lines() const { return lines_; }

private:
    OutputFile out_;
    std::vector<std::string> lines_;
};

}  // namespace host
