/*
 * Shrinks the chosen frames to thumbnails, spools them to a temporary file and lays them out as
 * one PNG at the end. frame appends to the spool and counts; finish rewinds it and has write_png
 * fetch the picture row by row through sheet_row. That callback reads the spool forward only, so
 * rows must be asked for once, from the top down.
 */
#include "frontend/common/sheet_sink.h"

#include <cerrno>
#include <cstring>

#include "frontend/common/media.h"
#include "frontend/common/output_file.h"

namespace host {

namespace {
constexpr size_t kThumbBytes = size_t(SheetSink::kThumbWidth) * SheetSink::kThumbHeight * 3;
constexpr uint8_t kBorderGrey = 24;
}  // namespace

SheetSink::SheetSink(const std::string& path, uint64_t every) : every_(every) {
    out_.open(path);
    spool_ = std::tmpfile();
    if (!spool_) throw output_error("cannot write a temporary file for", path, errno);
    thumb_.resize(kThumbBytes);
}

SheetSink::~SheetSink() {
    if (spool_) std::fclose(spool_);
}

void SheetSink::frame(const platform::Frame&, const std::vector<uint8_t>* rgb) {
    if (!rgb) return;
    const std::vector<uint8_t>& in = *rgb;
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                // Averages a 4 x 4 block per colour, which takes 320 x 200 to 80 x 50; the sum is
                // at most 4080.
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        sum += in[(size_t(y * 4 + dy) * 320 + size_t(x * 4 + dx)) * 3 + size_t(c)];
                thumb_[(size_t(y) * kThumbWidth + size_t(x)) * 3 + size_t(c)] = uint8_t(sum / 16);
            }
    if (std::fwrite(thumb_.data(), 1, kThumbBytes, spool_) != kThumbBytes)
        throw output_error("cannot write a temporary file for", out_.path(), errno);
    ++count_;
}

const uint8_t* SheetSink::sheet_row(void* context, int row) {
    // The context is the sink itself, passed by finish.
    SheetSink& s = *static_cast<SheetSink*>(context);
    const size_t width = size_t(kColumns) * kCellWidth * 3;
    const int band_row = row % kCellHeight;
    if (band_row == 0) {
        // Read the next band of thumbnails into place.
        s.band_.assign(width * kCellHeight, kBorderGrey);
        // Row 104 opens band 2, whose first thumbnail is number 32. Cells beyond the count stay
        // grey.
        const uint64_t first = uint64_t(row / kCellHeight) * kColumns;
        for (uint64_t i = first; i < first + kColumns && i < s.count_; ++i) {
            if (std::fread(s.thumb_.data(), 1, kThumbBytes, s.spool_) != kThumbBytes)
                return nullptr;
            // One pixel of border: the second thumbnail of a band starts at x = 83.
            const size_t ox = size_t(i - first) * kCellWidth + 1;
            for (int y = 0; y < kThumbHeight; ++y)
                std::memcpy(&s.band_[size_t(y + 1) * width + ox * 3],
                            &s.thumb_[size_t(y) * kThumbWidth * 3], size_t(kThumbWidth) * 3);
        }
    }
    return &s.band_[size_t(band_row) * width];
}

void SheetSink::finish(bool) {
    if (count_ == 0) {
        out_.discard();  // a run without pictures has no sheet
        return;
    }
    // The thumbnails must be flushed and the position reset before reading begins.
    if (std::fflush(spool_) != 0 || std::fseek(spool_, 0, SEEK_SET) != 0)
        throw output_error("cannot read back the temporary file for", out_.path(), errno);
    // Rounds up, so 17 thumbnails take 2 rows.
    const uint64_t rows = (count_ + kColumns - 1) / kColumns;
    write_png(out_, kColumns * kCellWidth, int(rows) * kCellHeight, sheet_row, this);
    out_.commit();
}

}  // namespace host
