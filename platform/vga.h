// VGA stand-in: Sequencer, Graphics Controller, CRTC, Input Status 1, the DAC, four 64 KB
// planes with their latches, the 400-line display timing and the BIOS mode sets.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>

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
    // One dot is exactly 40,000,000 / 1007 ps. Within about two and a half hours of power-on
    // the products fit 64 bits and give the same quotients as the 128-bit ones, much faster.
    static int64_t dots_at(Picos t) {
        constexpr Picos kFits = INT64_MAX / 1007;
        if (t >= -kFits && t <= kFits) return t * 1007 / 40'000'000;
        return int64_t((__int128)t * 1007 / 40'000'000);
    }
    static Picos time_of_dot(int64_t dot) {
        constexpr int64_t kFits = (INT64_MAX - 1006) / 40'000'000;
        if (dot >= -kFits && dot <= kFits) return (dot * 40'000'000 + 1006) / 1007;
        return Picos(((__int128)dot * 40'000'000 + 1006) / 1007);
    }
};

// The VGA's I/O ports.
struct VgaPort {
    static constexpr uint16_t kAttribute = 0x3C0;  // index and data through one flip-flop
    static constexpr uint16_t kAttributeRead = 0x3C1;
    static constexpr uint16_t kMiscOutputWrite = 0x3C2;  // reads give Input Status 0
    static constexpr uint16_t kSequencerIndex = 0x3C4;
    static constexpr uint16_t kSequencerData = 0x3C5;
    static constexpr uint16_t kPelMask = 0x3C6;
    static constexpr uint16_t kDacReadIndex = 0x3C7;  // reads give the DAC state
    static constexpr uint16_t kDacWriteIndex = 0x3C8;
    static constexpr uint16_t kDacData = 0x3C9;
    static constexpr uint16_t kMiscOutputRead = 0x3CC;
    static constexpr uint16_t kGraphicsIndex = 0x3CE;
    static constexpr uint16_t kGraphicsData = 0x3CF;
    static constexpr uint16_t kCrtcIndex = 0x3D4;
    static constexpr uint16_t kCrtcData = 0x3D5;
    static constexpr uint16_t kInputStatus1 = 0x3DA;
};

// Sequencer registers and their bits.
struct VgaSeq {
    static constexpr int kClockingMode = 1;
    static constexpr int kMapMask = 2;
    static constexpr int kMemoryMode = 4;
    static constexpr uint8_t kScreenOff = 0x20;  // Clocking Mode bit 5
    static constexpr uint8_t kChain4 = 0x08;     // Memory Mode bit 3
};

// Graphics Controller registers and their bits.
struct VgaGc {
    static constexpr int kSetReset = 0;
    static constexpr int kEnableSetReset = 1;
    static constexpr int kDataRotate = 3;  // bits 0..2 rotate count, bits 3..4 function
    static constexpr int kReadMapSelect = 4;
    static constexpr int kMode = 5;  // bits 0..1 write mode, bit 3 read mode
    static constexpr int kColourDontCare = 7;
    static constexpr int kBitMask = 8;
    static constexpr uint8_t kReadCompare = 0x08;  // Mode bit 3: read mode 1
};

// CRTC registers and their bits.
struct VgaCrtc {
    static constexpr int kOverflow = 0x07;
    static constexpr int kStartHigh = 0x0C;
    static constexpr int kStartLow = 0x0D;
    static constexpr int kVerticalRetraceEnd = 0x11;
    static constexpr int kOffset = 0x13;
    static constexpr uint8_t kProtect = 0x80;              // Vertical Retrace End bit 7
    static constexpr uint8_t kOverflowLineCompare = 0x10;  // the Overflow bit it leaves writable
};

// Input Status 1 bits.
struct VgaStatus {
    static constexpr uint8_t kDisplayDisabled = 0x01;
    static constexpr uint8_t kRetrace = 0x08;
};

class Vga final : public Device {
public:
    explicit Vga(Machine& machine);

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    Picos next_event(Picos now) override;
    void advance(Picos now) override;

    // CPU access to display memory at A000:offset. What the show does most (unchained reads in
    // read mode 0, write mode 0 without rotation, set/reset or logical function, and write
    // mode 1) runs here on whole 32-bit cells; everything else through the reference.
    uint8_t read(uint16_t offset) {
        if (!fast_read_) return read_reference(offset);
        std::memcpy(latches_.data(), &planes_[size_t(offset) * 4], 4);
        return planes_[size_t(offset) * 4 + read_plane_];
    }
    void write(uint16_t offset, uint8_t value) {
        if (!fast_write_) return write_reference(offset, value);
        // Write mode 0 takes the CPU's byte in every plane, write mode 1 the latches; where the
        // Bit Mask is 0 the latch's bit is written instead; only the enabled planes change.
        const uint32_t latches = latch_word();
        store_cell(offset, (uint32_t(value) * 0x01010101u & cpu_bits_) | (latches & ~cpu_bits_));
    }
    // Runs: count writes of value to offset, offset + 1, ... and count latched copies
    // write(destination + i, read(source + i)), in that order, the addresses wrapping at 64 KB.
    void fill(uint16_t offset, uint8_t value, uint32_t count);
    void copy(uint16_t destination, uint16_t source, uint32_t count);
    // The register-level model, plane by plane, for any register state; the fast paths above
    // give exactly its results.
    uint8_t read_reference(uint16_t offset);
    void write_reference(uint16_t offset, uint8_t value);

    // INT 10h, AH = 0: mode 13h or mode 3.
    void bios_set_mode(uint8_t mode);

    uint8_t plane(int p, uint16_t offset) const { return planes_[size_t(offset) * 4 + (p & 3)]; }
    void set_plane(int p, uint16_t offset, uint8_t v) { planes_[size_t(offset) * 4 + (p & 3)] = v; }
    uint8_t latch(int p) const { return latches_[p & 3]; }
    uint8_t sequencer(int index) const { return seq_[index & 7]; }
    uint8_t graphics(int index) const { return gc_[index & 15]; }
    uint8_t crtc(int index) const { return crtc_[index & 31]; }
    uint8_t misc_output() const { return misc_; }
    uint16_t start_address() const {
        return uint16_t(crtc_[VgaCrtc::kStartHigh] << 8 | crtc_[VgaCrtc::kStartLow]);
    }
    uint16_t displayed_start() const { return latched_start_; }
    bool screen_is_off() const { return (seq_[VgaSeq::kClockingMode] & VgaSeq::kScreenOff) != 0; }
    const std::array<uint8_t, 768>& dac() const { return dac_; }
    uint8_t mode() const { return mode_; }
    bool graphics_mode() const { return mode_ == 0x13; }

    // The picture the monitor would show now (from the start address latched at the last
    // retrace), as composed at the end of every retrace the host wants to see.
    void compose(Frame& frame) const;
    const Frame& last_frame() const { return frame_; }
    uint64_t frames_composed() const { return frames_composed_; }

private:
    // The cell's bytes where mask is FFh become those of data.
    static void merge_cell(uint8_t* cell, uint32_t data, uint32_t mask) {
        uint32_t word;
        std::memcpy(&word, cell, 4);
        word = (word & ~mask) | (data & mask);
        std::memcpy(cell, &word, 4);
    }
    // The cell's bytes of the planes the Map Mask enables become those of data.
    void store_cell(uint16_t offset, uint32_t data) {
        merge_cell(&planes_[size_t(offset) * 4], data, plane_mask_);
    }
    uint32_t latch_word() const {
        uint32_t word;
        std::memcpy(&word, latches_.data(), 4);
        return word;
    }
    void choose_access_paths();
    void retrace_start();
    void retrace_end(Picos when);

    Machine& machine_;
    // The four planes interleaved: plane p's byte at address a is byte 4a + p. The four bytes
    // the latches take are one cell, and a row of the unchained picture is consecutive bytes.
    std::array<uint8_t, 4 * 65536> planes_{};
    alignas(4) std::array<uint8_t, 4> latches_{};
    // Decoded from the Sequencer and the Graphics Controller whenever one of them is written.
    bool fast_write_ = false;
    uint32_t plane_mask_ = 0;  // byte p is FFh where the Map Mask enables plane p
    // The bits that take the CPU's byte: the Bit Mask in every byte in write mode 0, none in
    // write mode 1; the others take the latches'.
    uint32_t cpu_bits_ = 0;
    bool fast_read_ = false;
    uint8_t read_plane_ = 0;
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
