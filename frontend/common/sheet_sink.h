// A contact sheet: every Nth frame as an 80 x 50 thumbnail, sixteen to a row. The thumbnails
// wait in an unnamed temporary file, so a long run does not hold them in memory.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/common/output_file.h"
#include "frontend/common/sink.h"

namespace host {

class SheetSink final : public Sink {
public:
    // Opens the output at once, so an unwritable path fails before the run. Throws OutputError.
    SheetSink(const std::string& path, uint64_t every);
    ~SheetSink() override;

    bool wants_frame(uint64_t number) const override { return wants_rgb(number); }
    bool wants_rgb(uint64_t number) const override { return number % every_ == 0; }
    void frame(const platform::Frame& frame, const std::vector<uint8_t>* rgb) override;
    void finish(bool interrupted) override;
    void abandon() override { out_.discard(); }

    static constexpr int kColumns = 16;
    static constexpr int kThumbWidth = 80, kThumbHeight = 50;
    static constexpr int kCellWidth = kThumbWidth + 2, kCellHeight = kThumbHeight + 2;

private:
    static const uint8_t* sheet_row(void* context, int row);

    OutputFile out_;
    uint64_t every_;
    std::FILE* spool_ = nullptr;
    uint64_t count_ = 0;
    std::vector<uint8_t> thumb_;
    std::vector<uint8_t> band_;  // one row of thumbnails as they lie in the sheet
};

}  // namespace host
