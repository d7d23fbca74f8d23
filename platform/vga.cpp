#include "platform/vga.h"

namespace platform {

namespace {

constexpr uint8_t kMode13Sequencer[5] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
constexpr uint8_t kMode13Graphics[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
constexpr uint8_t kMode13Crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                     0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                     0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
constexpr uint8_t kMode3Sequencer[5] = {0x03, 0x00, 0x03, 0x00, 0x02};
constexpr uint8_t kMode3Graphics[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
constexpr uint8_t kMode3Crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                    0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                    0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};

constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
constexpr uint8_t kBlockLevels[9][2] = {{63, 0},  {63, 31}, {63, 45}, {28, 0}, {28, 14},
                                        {28, 20}, {16, 0},  {16, 8},  {16, 11}};

// The BIOS's 256-colour palette, entries 0..247.
void load_default_palette(std::array<uint8_t, 768>& dac) {
    for (int i = 0; i < 16; ++i) {
        const int intensity = (i >> 3) & 1;
        dac[i * 3 + 0] = uint8_t(0x2A * ((i >> 2) & 1) + 0x15 * intensity);
        dac[i * 3 + 1] = uint8_t(0x2A * ((i >> 1) & 1) + 0x15 * intensity);
        dac[i * 3 + 2] = uint8_t(0x2A * (i & 1) + 0x15 * intensity);
    }
    dac[6 * 3 + 1] = 0x15;  // brown, not dark yellow
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) dac[(16 + i) * 3 + c] = kGreys[i];
    for (int block = 0; block < 9; ++block) {
        const int hi = kBlockLevels[block][0], lo = kBlockLevels[block][1];
        uint8_t level[5];
        for (int j = 0; j <= 4; ++j) level[j] = uint8_t(lo + ((hi - lo) * j + 1) / 4);
        for (int p = 0; p < 24; ++p) {
            const int s = p / 4, j = p % 4;
            const uint8_t l0 = level[0], l4 = level[4], lj = level[j], lk = level[4 - j];
            const uint8_t rgb[6][3] = {{lj, l0, l4}, {l4, l0, lk}, {l4, lj, l0},
                                       {lk, l4, l0}, {l0, l4, lj}, {l0, lk, l4}};
            uint8_t* entry = &dac[(32 + block * 24 + p) * 3];
            entry[0] = rgb[s][0];
            entry[1] = rgb[s][1];
            entry[2] = rgb[s][2];
        }
    }
}

void load_text_palette(std::array<uint8_t, 768>& dac) {
    for (int i = 0; i < 64; ++i) {
        dac[i * 3 + 0] = uint8_t(0x2A * ((i >> 2) & 1) + 0x15 * ((i >> 5) & 1));
        dac[i * 3 + 1] = uint8_t(0x2A * ((i >> 1) & 1) + 0x15 * ((i >> 4) & 1));
        dac[i * 3 + 2] = uint8_t(0x2A * (i & 1) + 0x15 * ((i >> 3) & 1));
    }
}

uint8_t rotate_right(uint8_t v, int n) { return uint8_t((v >> n) | (v << ((8 - n) & 7))); }

}  // namespace

Vga::Vga(Machine& machine) : machine_(machine) {
    machine.claim(0x3C0, 0x3CF, this);
    machine.claim(0x3D4, 0x3D5, this);
    machine.claim(0x3DA, 0x3DA, this);
    // Power-on: text mode as the BIOS leaves it; DAC entries 248..255 are 0.
    for (int i = 0; i < 5; ++i) seq_[i] = kMode3Sequencer[i];
    for (int i = 0; i < 9; ++i) gc_[i] = kMode3Graphics[i];
    for (int i = 0; i < 25; ++i) crtc_[i] = kMode3Crtc[i];
    misc_ = 0x67;
    load_text_palette(dac_);
}

uint8_t Vga::in8(uint16_t port) {
    switch (port) {
    case 0x3C1: return attr_[attr_index_ & 31];
    case 0x3C2: return 0x00;  // Input Status 0
    case 0x3C4: return seq_index_;
    case 0x3C5: return seq_[seq_index_ & 7];
    case 0x3C6: return pel_mask_;
    case 0x3C7: return dac_read_sub_ == 0 ? 0x00 : 0x03;
    case 0x3C8: return dac_write_index_;
    case 0x3C9: {
        // Each three reads give red, green, blue of one entry, then the index advances.
        const uint8_t v = dac_[dac_read_index_ * 3 + dac_read_sub_];
        if (++dac_read_sub_ == 3) {
            dac_read_sub_ = 0;
            ++dac_read_index_;
        }
        return v;
    }
    case 0x3CC: return misc_;
    case 0x3CE: return gc_index_;
    case 0x3CF: return gc_[gc_index_ & 15];
    case 0x3D4: return crtc_index_;
    case 0x3D5: return crtc_[crtc_index_ & 31];
    case 0x3DA: {
        attr_flip_ = false;
        const int64_t dots = VgaTiming::dots_at(machine_.now());
        const int64_t line = (dots / VgaTiming::kDotsPerLine) % VgaTiming::kLinesPerFrame;
        const int64_t dot = dots % VgaTiming::kDotsPerLine;
        uint8_t status = 0;
        if (line >= VgaTiming::kRetraceStartLine && line < VgaTiming::kRetraceEndLine)
            status |= 0x08;
        if (line >= VgaTiming::kDisplayedLines || dot >= VgaTiming::kDisplayedDots)
            status |= 0x01;
        return status;
    }
    default: return 0xFF;
    }
}

void Vga::out8(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C0:
        if (!attr_flip_) attr_index_ = value;
        else attr_[attr_index_ & 31] = value;
        attr_flip_ = !attr_flip_;
        break;
    case 0x3C2: misc_ = value; break;
    case 0x3C4: seq_index_ = value; break;
    case 0x3C5: seq_[seq_index_ & 7] = value; break;
    case 0x3C6: pel_mask_ = value; break;
    case 0x3C7:
        dac_read_index_ = value;
        dac_read_sub_ = 0;
        break;
    case 0x3C8:
        dac_write_index_ = value;
        dac_write_sub_ = 0;
        break;
    case 0x3C9:
        // Components are 6 bits; after blue the index moves on (255 wraps to 0).
        dac_[dac_write_index_ * 3 + dac_write_sub_] = value & 0x3F;
        if (++dac_write_sub_ == 3) {
            dac_write_sub_ = 0;
            ++dac_write_index_;
        }
        break;
    case 0x3CE: gc_index_ = value; break;
    case 0x3CF: gc_[gc_index_ & 15] = value; break;
    case 0x3D4: crtc_index_ = value; break;
    case 0x3D5: {
        const uint8_t index = crtc_index_ & 31;
        // Vertical Retrace End bit 7 write-protects registers 0..7 (but for bit 4 of 7).
        if ((crtc_[0x11] & 0x80) && index <= 7) {
            if (index == 7) crtc_[7] = uint8_t((crtc_[7] & ~0x10) | (value & 0x10));
            break;
        }
        crtc_[index] = value;
        break;
    }
    default: break;
    }
}

uint8_t Vga::read(uint16_t offset) {
    uint16_t address = offset;
    int plane_selected = gc_[4] & 3;
    if (seq_[4] & 0x08) {  // chain-4: the low two address bits pick the plane
        plane_selected = offset & 3;
        address = offset >> 2;
    }
    for (int p = 0; p < 4; ++p) latches_[p] = planes_[p][address];
    if (gc_[5] & 0x08) {  // read mode 1: colour compare
        uint8_t result = 0xFF;
        for (int p = 0; p < 4; ++p) {
            if (!((gc_[7] >> p) & 1)) continue;
            const uint8_t want = ((gc_[2] >> p) & 1) ? 0xFF : 0x00;
            result &= uint8_t(~(latches_[p] ^ want));
        }
        return result;
    }
    return latches_[plane_selected];
}

void Vga::write(uint16_t offset, uint8_t value) {
    uint8_t map_mask = seq_[2] & 0x0F;
    uint16_t address = offset;
    if (seq_[4] & 0x08) {
        map_mask &= uint8_t(1 << (offset & 3));
        address = offset >> 2;
    }
    const uint8_t write_mode = gc_[5] & 3;
    const uint8_t bit_mask = gc_[8];
    const uint8_t rotate = gc_[3] & 7;
    const uint8_t function = (gc_[3] >> 3) & 3;

    if (write_mode == 0 && bit_mask == 0xFF && (gc_[1] & 0x0F) == 0 && rotate == 0 &&
        function == 0) {
        for (int p = 0; p < 4; ++p)
            if (map_mask & (1 << p)) planes_[p][address] = value;
        return;
    }
    if (write_mode == 1) {  // each enabled plane receives its latch
        for (int p = 0; p < 4; ++p)
            if (map_mask & (1 << p)) planes_[p][address] = latches_[p];
        return;
    }
    const uint8_t rotated = rotate_right(value, rotate);
    for (int p = 0; p < 4; ++p) {
        if (!(map_mask & (1 << p))) continue;
        const uint8_t latch = latches_[p];
        const uint8_t set_reset = ((gc_[0] >> p) & 1) ? 0xFF : 0x00;
        uint8_t data = 0;
        uint8_t mask = bit_mask;
        if (write_mode == 0) {
            data = ((gc_[1] >> p) & 1) ? set_reset : rotated;
        } else if (write_mode == 2) {
            data = ((value >> p) & 1) ? 0xFF : 0x00;
        } else {  // write mode 3: the rotated data is ANDed into the bit mask
            data = set_reset;
            mask = uint8_t(bit_mask & rotated);
        }
        if (write_mode != 3) {
            switch (function) {
            case 1: data &= latch; break;
            case 2: data |= latch; break;
            case 3: data ^= latch; break;
            default: break;
            }
        }
        // Where the Bit Mask is 0 the latch's bit is written instead of the data's.
        planes_[p][address] = uint8_t((data & mask) | (latch & ~mask));
    }
}

void Vga::bios_set_mode(uint8_t mode) {
    if (mode == 0x13) {
        for (int i = 0; i < 5; ++i) seq_[i] = kMode13Sequencer[i];
        for (int i = 0; i < 9; ++i) gc_[i] = kMode13Graphics[i];
        for (int i = 0; i < 25; ++i) crtc_[i] = kMode13Crtc[i];
        misc_ = 0x63;
        for (auto& plane : planes_) plane.fill(0);
        load_default_palette(dac_);
        // Frame 0 is the first retrace to begin after this moment.
        first_graphics_frame_ = next_start_frame_;
    } else {
        for (int i = 0; i < 5; ++i) seq_[i] = kMode3Sequencer[i];
        for (int i = 0; i < 9; ++i) gc_[i] = kMode3Graphics[i];
        for (int i = 0; i < 25; ++i) crtc_[i] = kMode3Crtc[i];
        misc_ = 0x67;
        load_text_palette(dac_);
        mode = 0x03;
    }
    mode_ = mode;
    dac_write_sub_ = dac_read_sub_ = 0;
    machine_.host().video_mode_set(mode);
}

Picos Vga::next_event(Picos now) {
    const Picos start = VgaTiming::time_of_dot(next_start_frame_ * VgaTiming::kDotsPerFrame +
                                               VgaTiming::kRetraceStartLine * VgaTiming::kDotsPerLine);
    const Picos end = VgaTiming::time_of_dot(next_end_frame_ * VgaTiming::kDotsPerFrame +
                                             VgaTiming::kRetraceEndLine * VgaTiming::kDotsPerLine);
    const Picos next = start < end ? start : end;
    return next > now ? next : now;
}

void Vga::advance(Picos now) {
    const int64_t dots = VgaTiming::dots_at(now);
    const int64_t frame = dots / VgaTiming::kDotsPerFrame;
    const int64_t line = (dots % VgaTiming::kDotsPerFrame) / VgaTiming::kDotsPerLine;
    // Retraces begun and ended up to now; a long stall of a real-time host skips frames.
    const int64_t starts_due = frame + (line >= VgaTiming::kRetraceStartLine ? 1 : 0);
    const int64_t ends_due = frame + (line >= VgaTiming::kRetraceEndLine ? 1 : 0);
    if (ends_due - next_end_frame_ > 2) {
        next_start_frame_ = starts_due - 1;
        next_end_frame_ = ends_due - 1;
    }
    while (next_start_frame_ < starts_due || next_end_frame_ < ends_due) {
        if (next_end_frame_ < next_start_frame_ && next_end_frame_ < ends_due) {
            retrace_end(now);
            ++next_end_frame_;
        } else if (next_start_frame_ < starts_due) {
            retrace_start();
            ++next_start_frame_;
        } else {
            retrace_end(now);
            ++next_end_frame_;
        }
    }
}

void Vga::retrace_start() { latched_start_ = start_address(); }

void Vga::retrace_end(Picos when) {
    if (!graphics_mode() || first_graphics_frame_ < 0 || next_end_frame_ < first_graphics_frame_)
        return;
    frame_.number = uint64_t(next_end_frame_ - first_graphics_frame_);
    frame_.time = when;
    compose(frame_);
    ++frames_composed_;
    machine_.host().frame_composed(frame_);
}

void Vga::compose(Frame& frame) const {
    frame.dac = dac_;
    frame.blanked = screen_is_off();
    if (frame.blanked) {
        frame.pixels.fill(0);
        return;
    }
    // 80 bytes a row in each plane (Offset 28h, byte mode); the address wraps at 64 KB.
    const uint16_t row_bytes = uint16_t(crtc_[0x13] * 2);
    for (int y = 0; y < 200; ++y) {
        const uint16_t row = uint16_t(latched_start_ + y * row_bytes);
        uint8_t* out = &frame.pixels[y * 320];
        for (int x = 0; x < 320; x += 4) {
            const uint16_t a = uint16_t(row + x / 4);
            out[x + 0] = planes_[0][a];
            out[x + 1] = planes_[1][a];
            out[x + 2] = planes_[2][a];
            out[x + 3] = planes_[3][a];
        }
    }
}

}  // namespace platform
