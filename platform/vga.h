// VGA stand-in: Sequencer, Graphics Controller, CRTC, Input Status 1, the DAC, four 64 KB
// planes with their latches, the 400-line display timing and the BIOS mode sets.
#pragma once
#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

// 25.175 MHz dot clock, 800 dots a line, 449 lines a frame (70.086 Hz).
struct VgaTiming {
    static constexpr int64_t kDotsPerLine = 800;
    static constexpr int64_t kLinesPerFrame = 449;
    static constexpr int64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;
    static constexpr int64_t kRetraceStartLine = 412;
    static constexpr int64_t kRetraceEndLine = 414;
    static constexpr int64_t kDisplayedLines = 400;
    static constexpr int64_t kDisplayedDots = 640;
    // One dot is exactly 40,000,000 / 1007 ps.
    static int64_t dots_at(Picos t) { return int64_t((__int128)t * 1007 / 40'000'000); }
    static Picos time_of_dot(int64_t dot) {
        return Picos(((__int128)dot * 40'000'000 + 1006) / 1007);
    }
};

class Vga final : public Device {
public:
    explicit Vga(Machine& machine);

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    Picos next_event(Picos now) override;
    void advance(Picos now) override;

    // CPU access to display memory at A000:offset.
    uint8_t read(uint16_t offset);
    void write(uint16_t offset, uint8_t value);

    // INT 10h, AH = 0: mode 13h or mode 3.
    void bios_set_mode(uint8_t mode);

    uint8_t plane(int p, uint16_t offset) const { return planes_[p & 3][offset]; }
    void set_plane(int p, uint16_t offset, uint8_t v) { planes_[p & 3][offset] = v; }
    uint8_t latch(int p) const { return latches_[p & 3]; }
    uint8_t sequencer(int index) const { return seq_[index & 7]; }
    uint8_t graphics(int index) const { return gc_[index & 15]; }
    uint8_t crtc(int index) const { return crtc_[index & 31]; }
    uint8_t misc_output() const { return misc_; }
    uint16_t start_address() const { return uint16_t(crtc_[0x0C] << 8 | crtc_[0x0D]); }
    uint16_t displayed_start() const { return latched_start_; }
    bool screen_is_off() const { return (seq_[1] & 0x20) != 0; }
    const std::array<uint8_t, 768>& dac() const { return dac_; }
    uint8_t mode() const { return mode_; }
    bool graphics_mode() const { return mode_ == 0x13; }

    // The picture the monitor would show now (from the start address latched at the last
    // retrace), as composed at the end of every retrace.
    void compose(Frame& frame) const;
    const Frame& last_frame() const { return frame_; }
    uint64_t frames_composed() const { return frames_composed_; }

private:
    void retrace_start();
    void retrace_end(Picos when);

    Machine& machine_;
    std::array<std::array<uint8_t, 65536>, 4> planes_{};
    std::array<uint8_t, 4> latches_{};
    std::array<uint8_t, 8> seq_{};
    std::array<uint8_t, 16> gc_{};
    std::array<uint8_t, 32> crtc_{};
    std::array<uint8_t, 32> attr_{};
    uint8_t misc_ = 0x63;
    uint8_t seq_index_ = 0;
    uint8_t gc_index_ = 0;
    uint8_t crtc_index_ = 0;
    uint8_t attr_index_ = 0;
    bool attr_flip_ = false;
    uint8_t pel_mask_ = 0xFF;

    std::array<uint8_t, 768> dac_{};
    uint8_t dac_write_index_ = 0;
    uint8_t dac_write_sub_ = 0;
    uint8_t dac_read_index_ = 0;
    uint8_t dac_read_sub_ = 0;

    uint8_t mode_ = 0x03;
    uint16_t latched_start_ = 0;
    int64_t next_start_frame_ = 0;  // index of the next retrace start to process
    int64_t next_end_frame_ = 0;    // index of the next retrace end to process
    int64_t first_graphics_frame_ = -1;
    uint64_t frames_composed_ = 0;
    Frame frame_;
};

}  // namespace platform
