/*
 * Turns text into pixels in two separate steps: write stores characters at a cursor, and draw
 * later reads the cells without changing them, so a new font or DAC shows at the next draw.
 * Between characters the cursor stays inside the grid, because a full row wraps and a row past the
 * bottom scrolls at once. That lets write store cells without a bounds check.
 */
#include "platform/text_screen.h"

namespace platform {

namespace {

// Mode 3's attribute palette: colour 6 is brown (14h), the bright colours are 38h..3Fh.
constexpr uint8_t kAttributePalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

uint32_t dac_colour(const std::array<uint8_t, 768>& dac, uint8_t index) {
    // Repeating the top two bits at the bottom stretches 6 bits over the full range: 3Fh becomes
    // FFh and 2Ah becomes AAh.
    const auto eight = [](uint8_t c) { return uint32_t((c << 2) | (c >> 4)); };
    const uint8_t* c = &dac[size_t(index) * 3];
    return eight(c[0] & 0x3F) << 16 | eight(c[1] & 0x3F) << 8 | eight(c[2] & 0x3F);
}

}  // namespace

void TextScreen::clear() {
    memory_.fill(uint16_t(kNormal << 8 | ' '));
    column_ = row_ = 0;
}

void TextScreen::scroll() {
    // Copying in ascending order reads each cell before it is overwritten.
    for (size_t i = 0; i + kColumns < memory_.size(); ++i) memory_[i] = memory_[i + kColumns];
    for (size_t i = memory_.size() - kColumns; i < memory_.size(); ++i)
        memory_[i] = uint16_t(kNormal << 8 | ' ');
}

void TextScreen::write(std::string_view text) {
    for (const char ch : text) {
        const uint8_t c = uint8_t(ch);
        switch (c) {
        case '\r': column_ = 0; continue;
        case '\n':  // DOS writes a line break to the console as CR LF
            column_ = 0;
            ++row_;
            break;
        case '\b':
            // Backspace only moves the cursor; the character stays until something is written over
            // it.
            if (column_ > 0) --column_;
            continue;
        case '\a': continue;
        default:
            memory_[size_t(row_ * kColumns + column_)] = uint16_t(kNormal << 8 | c);
            // The wrap happens right after column 80, so a line break following a full row leaves
            // an empty row.
            if (++column_ == kColumns) {
                column_ = 0;
                ++row_;
            }
        }
        // Reached only after a line feed or a stored character, which add at most one row, so
        // testing for equality is enough.
        if (row_ == kRows) {
            scroll();
            row_ = kRows - 1;
        }
    }
}

void TextScreen::draw(const TextFont& font, const std::array<uint8_t, 768>& dac,
                      uint32_t* pixels) const {
    std::array<uint32_t, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[size_t(i)] = dac_colour(dac, kAttributePalette[i]);
    const int cell_lines = kLines / kRows;  // 16
    for (int y = 0; y < kLines; ++y) {
        const int row = y / cell_lines;
        const int glyph_row = (y % cell_lines) * font.height / cell_lines;
        uint32_t* out = pixels + y * kWidth;
        for (int column = 0; column < kColumns; ++column) {
            const uint16_t cell = memory_[size_t(row * kColumns + column)];
            const uint8_t c = uint8_t(cell), attribute = uint8_t(cell >> 8);
            // Only three bits choose the background, so attribute bit 7 has no effect on the
            // picture.
            const uint32_t fore = colours[attribute & 15], back = colours[attribute >> 4 & 7];
            const uint8_t bits = font.glyphs[size_t(c) * size_t(font.height) + size_t(glyph_row)];
            for (int x = 0; x < 8; ++x) *out++ = (bits << x & 0x80) ? fore : back;
            // The ninth dot repeats the eighth for the line-drawing characters only.
            *out++ = (c >= 0xC0 && c <= 0xDF && (bits & 1)) ? fore : back;
        }
    }
}

}  // namespace platform
