// Text mode 3 as the monitor shows it: 80 x 25 character cells of text memory (character and
// attribute), written by the BIOS teletype output, drawn with a console font through the
// attribute palette and the DAC on 720 x 400 dots.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// A console font: 256 glyphs in code page 437 order, one byte per row, bit 7 leftmost.
struct TextFont {
    int height = 16;
    std::vector<uint8_t> glyphs;  // 256 * height bytes
};

class TextScreen {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr int kCellWidth = 9;
    static constexpr int kWidth = kColumns * kCellWidth;  // 720 dots
    static constexpr int kLines = 400;
    static constexpr uint8_t kNormal = 0x07;  // light grey on black, as DOS writes

    TextScreen() { clear(); }

    void clear();
    // Teletype output: CR, LF (as CR LF), backspace and bell act; the screen scrolls at the bottom.
    void write(std::string_view text);

    // The picture of text memory: 720 x 400 pixels as 0xRRGGBB, each row of cells font.height
    // lines tall, stretched to the 400 lines of the monitor.
    void draw(const TextFont& font, const std::array<uint8_t, 768>& dac, uint32_t* pixels) const;

private:
    void scroll();

    std::array<uint16_t, kColumns * kRows> memory_{};  // character | attribute << 8
    int column_ = 0;
    int row_ = 0;
};

}  // namespace platform
