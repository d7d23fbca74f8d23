/*
 * Emulates a VGA's registers, planar memory, palette and frame timing. Port writes land in
 * register arrays, and writes that alter how the CPU reaches memory are decoded by
 * choose_access_paths into the flags and masks that the inline read and write, and fill and copy
 * here, test before taking a whole-cell shortcut. Code that stores into those arrays directly, as
 * the constructor and bios_set_mode do, has to call it afterwards. Time enters through next_event
 * and advance: a retrace start latches the start address, and the following retrace end builds the
 * picture from it and hands the frame to the host.
 */
#include "platform/vga.h"

#include <algorithm>
#include <bit>

namespace platform {

namespace {

// Each table is indexed by register number. Entry 4, 0Eh, has the chain-4 bit set, so after a mode
// 13h set all CPU access goes through the reference functions until the program clears that bit.
constexpr uint8_t kMode13Sequencer[5] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
constexpr uint8_t kMode13Graphics[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
// Entry 11h is 8Eh, whose bit 7 leaves registers 0..7 write-protected after the mode set; entry
// 13h is 28h, a row spacing of 80 bytes. The mode 3 table has the same two values.
constexpr uint8_t kMode13Crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                     0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                     0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
constexpr uint8_t kMode3Sequencer[5] = {0x03, 0x00, 0x03, 0x00, 0x02};
constexpr uint8_t kMode3Graphics[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
constexpr uint8_t kMode3Crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                    0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                    0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};

constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
// Pairs of highest and lowest component level, one pair for each block of 24 hues; raising the low
// level makes the hues paler.
constexpr uint8_t kBlockLevels[9][2] = {{63, 0},  {63, 31}, {63, 45}, {28, 0}, {28, 14},
                                        {28, 20}, {16, 0},  {16, 8},  {16, 11}};

// The BIOS's 256-colour palette, entries 0..247.
void load_default_palette(std::array<uint8_t, 768>& dac) {
    // Bits 2, 1 and 0 switch on red, green and blue, and bit 3 lifts all three by 15h: entry 12
    // (1100b) becomes 3Fh, 15h, 15h.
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
        // Five levels from lo to hi. The + 1 before the division nudges the rounding: for 0 to 63
        // they come out as 0, 16, 31, 47, 63, where plain truncation would give 15 for the second.
        for (int j = 0; j <= 4; ++j) level[j] = uint8_t(lo + ((hi - lo) * j + 1) / 4);
        // The hue circle in six arcs of four steps, with one component moving in each arc while
        // the other two stay at an extreme. It starts at blue (p = 0) and passes magenta (4), red
        // (8), yellow (12), green (16) and cyan (20).
        for (int p = 0; p < 24; ++p) {
            const int s = p / 4, j = p % 4;
            const uint8_t l0 = level[0], l4 = level[4], lj = level[j], lk = level[4 - j];
            const uint8_t rgb[6][3] = {{lj, l0, l4}, {l4, l0, lk}, {l4, lj, l0},
                                       {lk, l4, l0}, {l0, l4, lj}, {l0, lk, l4}};
            // The last entry reached is 32 + 8 * 24 + 23 = 247, so entries 248..255 keep what they
            // held before.
            uint8_t* entry = &dac[(32 + block * 24 + p) * 3];
            entry[0] = rgb[s][0];
            entry[1] = rgb[s][1];
            entry[2] = rgb[s][2];
        }
    }
}

// Six-bit colour numbers: bits 2..0 add 2Ah and bits 5..3 add 15h to red, green and blue. Entry 20
// (010100b) is red 2Ah, green 15h, blue 0. Entries from 64 up are left alone.
void load_text_palette(std::array<uint8_t, 768>& dac) {
    for (int i = 0; i < 64; ++i) {
        dac[i * 3 + 0] = uint8_t(0x2A * ((i >> 2) & 1) + 0x15 * ((i >> 5) & 1));
        dac[i * 3 + 1] = uint8_t(0x2A * ((i >> 1) & 1) + 0x15 * ((i >> 4) & 1));
        dac[i * 3 + 2] = uint8_t(0x2A * (i & 1) + 0x15 * ((i >> 3) & 1));
    }
}

// For each Map Mask, the cell's bytes of the planes it enables (plane p in byte p of a
// little-endian cell).
static_assert(std::endian::native == std::endian::little);
// Built at compile time so that a Map Mask write costs one lookup. Map Mask 5 enables planes 0 and
// 2 and gives 00FF00FFh.
constexpr std::array<uint32_t, 16> kPlaneMasks = [] {
    std::array<uint32_t, 16> masks{};
    for (int m = 0; m < 16; ++m) {
        for (int p = 0; p < 4; ++p)
            if ((m >> p) & 1) masks[m] |= uint32_t(0xFF) << (8 * p);
    }
    return masks;
}();

// n must be 0..7. For n = 0 the & 7 turns the left shift into 0 as well, so the result is v | v =
// v; 01h rotated by 1 gives 80h.
uint8_t rotate_right(uint8_t v, int n) { return uint8_t((v >> n) | (v << ((8 - n) & 7))); }

}  // namespace

Vga::Vga(Machine& machine) : machine_(machine) {
    machine.claim(VgaPort::kAttribute, VgaPort::kGraphicsData, this);
    machine.claim(VgaPort::kCrtcIndex, VgaPort::kCrtcData, this);
    machine.claim(VgaPort::kInputStatus1, VgaPort::kInputStatus1, this);
    // Power-on: text mode as the BIOS leaves it; DAC entries 248..255 are 0.
    for (int i = 0; i < 5; ++i) seq_[i] = kMode3Sequencer[i];
    for (int i = 0; i < 9; ++i) gc_[i] = kMode3Graphics[i];
    for (int i = 0; i < 25; ++i) crtc_[i] = kMode3Crtc[i];
    misc_ = 0x67;
    load_text_palette(dac_);
    // Must follow the register loads above: until it runs, both fast flags are false and no plane
    // is enabled in plane_mask_.
    choose_access_paths();
}

// Two reads change state: DAC data steps through the palette, and Input Status 1 resets the
// attribute flip-flop. Register indices are stored as written and masked on use, so an index
// beyond the array wraps instead of running past it.
uint8_t Vga::in8(uint16_t port) {
    switch (port) {
    case VgaPort::kAttributeRead: return attr_[attr_index_ & 31];
    case VgaPort::kMiscOutputWrite: return 0x00;  // Input Status 0
    case VgaPort::kSequencerIndex: return seq_index_;
    case VgaPort::kSequencerData: return seq_[seq_index_ & 7];
    case VgaPort::kPelMask: return pel_mask_;
    case VgaPort::kDacReadIndex: return dac_read_sub_ == 0 ? 0x00 : 0x03;
    case VgaPort::kDacWriteIndex: return dac_write_index_;
    case VgaPort::kDacData: {
        // Each three reads give red, green, blue of one entry, then the index advances.
        const uint8_t v = dac_[dac_read_index_ * 3 + dac_read_sub_];
        // The index is a byte, so after entry 255 it returns to 0 and the access stays within the
        // 768 bytes.
        if (++dac_read_sub_ == 3) {
            dac_read_sub_ = 0;
            ++dac_read_index_;
        }
        return v;
    }
    case VgaPort::kMiscOutputRead: return misc_;
    case VgaPort::kGraphicsIndex: return gc_index_;
    case VgaPort::kGraphicsData: return gc_[gc_index_ & 15];
    case VgaPort::kCrtcIndex: return crtc_index_;
    case VgaPort::kCrtcData: return crtc_[crtc_index_ & 31];
    case VgaPort::kInputStatus1: {
        // After this read the next write to the attribute port is taken as an index, whatever half
        // of a pair came before.
        attr_flip_ = false;
        // The beam position is computed from machine time, not stored. At dot 330,000 the line is
        // 412 and the dot 400, so both status bits are set and the read gives 09h.
        const int64_t dots = VgaTiming::dots_at(machine_.now());
        const int64_t line = (dots / VgaTiming::kDotsPerLine) % VgaTiming::kLinesPerFrame;
        const int64_t dot = dots % VgaTiming::kDotsPerLine;
        uint8_t status = 0;
        if (line >= VgaTiming::kRetraceStartLine && line < VgaTiming::kRetraceEndLine)
            status |= VgaStatus::kRetrace;
        if (line >= VgaTiming::kDisplayedLines || dot >= VgaTiming::kDisplayedDots)
            status |= VgaStatus::kDisplayDisabled;
        return status;
    }
    default: return 0xFF;
    }
}

void Vga::out8(uint16_t port, uint8_t value) {
    switch (port) {
    case VgaPort::kAttribute:
        // The same port takes index and data in turn, and the flip-flop tells which one is due.
        if (!attr_flip_) attr_index_ = value;
        else attr_[attr_index_ & 31] = value;
        attr_flip_ = !attr_flip_;
        break;
    case VgaPort::kMiscOutputWrite: misc_ = value; break;
    case VgaPort::kSequencerIndex: seq_index_ = value; break;
    case VgaPort::kSequencerData:
        // plane_mask_ has to follow the Map Mask at once, since the fast writes use it while
        // write_reference reads the register itself.
        seq_[seq_index_ & 7] = value;
        // The Map Mask changes for every column the show draws; it moves no path.
        if ((seq_index_ & 7) == VgaSeq::kMapMask) plane_mask_ = kPlaneMasks[value & 0x0F];
        else choose_access_paths();
        break;
    case VgaPort::kPelMask: pel_mask_ = value; break;
    case VgaPort::kDacReadIndex:
        // Choosing an entry restarts at red, dropping an unfinished triplet. Reading and writing
        // have separate indices and component counters, so one does not disturb the other.
        dac_read_index_ = value;
        dac_read_sub_ = 0;
        break;
    case VgaPort::kDacWriteIndex:
        dac_write_index_ = value;
        dac_write_sub_ = 0;
        break;
    case VgaPort::kDacData:
        // Components are 6 bits; after blue the index moves on (255 wraps to 0).
        dac_[dac_write_index_ * 3 + dac_write_sub_] = value & 0x3F;
        if (++dac_write_sub_ == 3) {
            dac_write_sub_ = 0;
            ++dac_write_index_;
        }
        break;
    case VgaPort::kGraphicsIndex: gc_index_ = value; break;
    case VgaPort::kGraphicsData:
        gc_[gc_index_ & 15] = value;
        // Needed for the Bit Mask and Read Map Select too, not just the Mode register: cpu_bits_
        // and read_plane_ are copies of them.
        choose_access_paths();
        break;
    case VgaPort::kCrtcIndex: crtc_index_ = value; break;
    case VgaPort::kCrtcData: {
        const uint8_t index = crtc_index_ & 31;
        // Vertical Retrace End bit 7 write-protects registers 0..7 (but for bit 4 of 7).
        const bool protect = (crtc_[VgaCrtc::kVerticalRetraceEnd] & VgaCrtc::kProtect) != 0;
        // A program must first clear bit 7 of register 11h, which lies outside the protected
        // range, to change the horizontal timings. While protected, registers 0..6 ignore writes
        // and register 7 takes just bit 4: 1Fh written with 00h becomes 0Fh.
        if (protect && index <= VgaCrtc::kOverflow) {
            constexpr uint8_t kFree = VgaCrtc::kOverflowLineCompare;
            if (index == VgaCrtc::kOverflow)
                crtc_[index] = uint8_t((crtc_[index] & ~kFree) | (value & kFree));
            break;
        }
        crtc_[index] = value;
        break;
    }
    default: break;
    }
}

// Chain-4 (Memory Mode bit 3) turns the low two address bits into the plane number.
uint8_t Vga::read_reference(uint16_t offset) {
    // Unchained, the offset addresses all four planes and Read Map Select picks the one returned.
    // Chained, offset 5 means plane 1 at address 1.
    uint16_t address = offset;
    int plane_selected = gc_[VgaGc::kReadMapSelect] & 3;
    if (seq_[VgaSeq::kMemoryMode] & VgaSeq::kChain4) {
        plane_selected = offset & 3;
        address = offset >> 2;
    }
    // All four latches load on a read in either mode, because a later write may merge them back or
    // copy them.
    for (int p = 0; p < 4; ++p) latches_[p] = plane(p, address);
    if (gc_[VgaGc::kMode] & VgaGc::kReadCompare) {  // read mode 1: colour compare
        uint8_t result = 0xFF;
        for (int p = 0; p < 4; ++p) {
            // A plane whose bit is 0 does not take part; with none taking part the result stays
            // FFh. Otherwise a result bit is 1 where all the compared planes match their Set/Reset
            // bit.
            if (!((gc_[VgaGc::kColourDontCare] >> p) & 1)) continue;
            const uint8_t want = ((gc_[VgaGc::kSetReset] >> p) & 1) ? 0xFF : 0x00;
            result &= uint8_t(~(latches_[p] ^ want));
        }
        return result;
    }
    return latches_[plane_selected];
}

void Vga::write_reference(uint16_t offset, uint8_t value) {
    uint8_t map_mask = seq_[VgaSeq::kMapMask] & 0x0F;
    uint16_t address = offset;
    if (seq_[VgaSeq::kMemoryMode] & VgaSeq::kChain4) {
        // Chained writes reach one plane, and that one must still be enabled in the Map Mask:
        // offset 6 selects plane 2 at address 1.
        map_mask &= uint8_t(1 << (offset & 3));
        address = offset >> 2;
    }
    const uint8_t write_mode = gc_[VgaGc::kMode] & 3;
    const uint8_t bit_mask = gc_[VgaGc::kBitMask];
    const uint8_t rotate = gc_[VgaGc::kDataRotate] & 7;
    const uint8_t function = (gc_[VgaGc::kDataRotate] >> 3) & 3;
    const uint8_t enable_set_reset = gc_[VgaGc::kEnableSetReset];

    const uint8_t rotated = rotate_right(value, rotate);
    for (int p = 0; p < 4; ++p) {
        if (!(map_mask & (1 << p))) continue;
        const uint8_t latch = latches_[p];
        // Write mode 1 ignores the CPU's byte, the Bit Mask and the logical function, which is why
        // it leaves the loop body early.
        if (write_mode == 1) {  // each enabled plane receives its latch
            set_plane(p, address, latch);
            continue;
        }
        const uint8_t set_reset = ((gc_[VgaGc::kSetReset] >> p) & 1) ? 0xFF : 0x00;
        uint8_t data = 0;
        uint8_t mask = bit_mask;
        if (write_mode == 0) {
            data = ((enable_set_reset >> p) & 1) ? set_reset : rotated;
        } else if (write_mode == 2) {
            data = ((value >> p) & 1) ? 0xFF : 0x00;
        } else {  // write mode 3: the rotated data is ANDed into the bit mask
            data = set_reset;
            // With Bit Mask 3Ch and a rotated byte of 0Fh, bits 2 and 3 take the Set/Reset value
            // and the rest come from the latch.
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
        set_plane(p, address, uint8_t((data & mask) | (latch & ~mask)));
    }
}

void Vga::fill(uint16_t offset, uint8_t value, uint32_t count) {
    // The shortcuts below need the CPU's byte to arrive unmodified in full. A partial Bit Mask or
    // write mode 1 mixes in latches, so those go through write, which picks its own path.
    if (!fast_write_ || cpu_bits_ != ~0u) {
        for (; count > 0; --count, ++offset) write(offset, value);
        return;
    }
    // The CPU's byte whole into the enabled planes: into all four, the cells are the byte over
    // and over.
    if (plane_mask_ == kPlaneMasks[0x0F]) {
        while (count > 0) {
            // Stops at the end of the 64 KB so that memset stays inside planes_. Offset FFF0h with
            // count 20h becomes two runs of 16 cells, the second from offset 0.
            const uint32_t run = std::min<uint32_t>(count, 65536u - offset);
            std::memset(&planes_[size_t(offset) * 4], value, size_t(run) * 4);
            offset = uint16_t(offset + run);
            count -= run;
        }
        return;
    }
    const uint32_t mask = plane_mask_, data = uint32_t(value) * 0x01010101u;
    for (; count > 0; --count, ++offset) merge_cell(&planes_[size_t(offset) * 4], data, mask);
}

void Vga::copy(uint16_t destination, uint16_t source, uint32_t count) {
    const bool latched = fast_write_ && cpu_bits_ == 0;  // write mode 1, or a Bit Mask of 0
    // When every written bit comes from the latches, the byte that read returns has no effect, and
    // a read and write pair amounts to moving one cell through the latches.
    if (!fast_read_ || !latched) {
        for (; count > 0; --count, ++destination, ++source) write(destination, read(source));
        return;
    }
    // An empty run leaves the latches untouched, and count - 1 below would wrap.
    if (count == 0) return;
    const uint32_t last = count - 1;
    // All planes, neither run wrapping, and no overlap that a forward copy would repeat: the
    // cells move as one block.
    if (plane_mask_ == kPlaneMasks[0x0F] && destination + last < 65536u && source + last < 65536u &&
        (destination <= source || destination > source + last)) {
        // With the destination below the source, memmove gives what a forward copy gives. The
        // excluded case differs: from 0 to 1 with count 3, a forward copy spreads cell 0 over
        // cells 1 to 3.
        std::memmove(&planes_[size_t(destination) * 4], &planes_[size_t(source) * 4],
                     size_t(count) * 4);
        // The latches must end up with the last cell read. Reading it after the move is fine,
        // since under the condition above that cell is either not overwritten or overwritten with
        // itself.
        std::memcpy(latches_.data(), &planes_[size_t(source + last) * 4], 4);
        return;
    }
    // Cell by cell and forwards, so an overlapping copy repeats what it has just written.
    const uint32_t mask = plane_mask_;
    uint32_t cell = 0;
    for (; count > 0; --count, ++destination, ++source) {
        std::memcpy(&cell, &planes_[size_t(source) * 4], 4);
        merge_cell(&planes_[size_t(destination) * 4], cell, mask);
    }
    std::memcpy(latches_.data(), &cell, 4);
}

// Turns the registers into the state the fast paths test. It has to run after any change to the
// registers it reads; a stale flag would send an access down a path that ignores the new setting.
void Vga::choose_access_paths() {
    const bool chained = (seq_[VgaSeq::kMemoryMode] & VgaSeq::kChain4) != 0;
    plane_mask_ = kPlaneMasks[seq_[VgaSeq::kMapMask] & 0x0F];

    const uint8_t write_mode = gc_[VgaGc::kMode] & 3;
    // Mode 0 stores the CPU's byte itself, through the Bit Mask, when nothing rotates,
    // replaces or combines it.
    const bool plain_data = write_mode == 0 && (gc_[VgaGc::kEnableSetReset] & 0x0F) == 0 &&
                            (gc_[VgaGc::kDataRotate] & 0x1F) == 0;
    fast_write_ = !chained && (plain_data || write_mode == 1);
    // A Bit Mask of 0Fh becomes 0F0F0F0Fh. In write modes 2 and 3 the value is meaningless, so
    // users must check fast_write_ before relying on it.
    cpu_bits_ = write_mode == 1 ? 0 : uint32_t(gc_[VgaGc::kBitMask]) * 0x01010101u;

    fast_read_ = !chained && !(gc_[VgaGc::kMode] & VgaGc::kReadCompare);
    read_plane_ = gc_[VgaGc::kReadMapSelect] & 3;
}

// A mode other than 13h loads the text registers and is recorded as mode 3. The arrays are filled
// directly, so the CRTC write protection does not apply, and planes are cleared for mode 13h
// alone.
void Vga::bios_set_mode(uint8_t mode) {
    if (mode == 0x13) {
        for (int i = 0; i < 5; ++i) seq_[i] = kMode13Sequencer[i];
        for (int i = 0; i < 9; ++i) gc_[i] = kMode13Graphics[i];
        for (int i = 0; i < 25; ++i) crtc_[i] = kMode13Crtc[i];
        misc_ = 0x63;
        planes_.fill(0);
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
    // A triplet cut short by the mode set is forgotten, so the next DAC data access is a red
    // component.
    dac_write_sub_ = dac_read_sub_ = 0;
    choose_access_paths();
    machine_.host().video_mode_set(mode);
}

// Gives the earlier of the pending retrace start and end, or now if it is overdue. time_of_dot
// rounds up, so when advance runs at that very time, dots_at has already reached the retrace line.
Picos Vga::next_event(Picos now) {
    const Picos start =
        VgaTiming::time_of_dot(next_start_frame_ * VgaTiming::kDotsPerFrame +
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
    // When far behind, only the latest start and the latest end are kept for replay, and the
    // frames between never reach the host.
    if (ends_due - next_end_frame_ > 2) {
        next_start_frame_ = starts_due - 1;
        next_end_frame_ = ends_due - 1;
    }
    while (next_start_frame_ < starts_due || next_end_frame_ < ends_due) {
        // Keeps starts and ends alternating when several are due. With both indices at 5 the start
        // of 5 goes first, then its end, so the picture uses the address latched for it.
        if (next_end_frame_ < next_start_frame_ && next_end_frame_ < ends_due) {
            // The index is raised after the call because retrace_end reads next_end_frame_ as the
            // frame it is finishing.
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

// A page flip written after this moment waits for the next retrace, so a frame is drawn from one
// address throughout.
void Vga::retrace_start() { latched_start_ = start_address(); }

void Vga::retrace_end(Picos when) {
    // An end whose start came before the mode set is skipped. If the mode is set between the start
    // and end of retrace 7, the first graphics frame is 8, and end 8 delivers number 0.
    if (!graphics_mode() || first_graphics_frame_ < 0 || next_end_frame_ < first_graphics_frame_)
        return;
    frame_.number = uint64_t(next_end_frame_ - first_graphics_frame_);
    frame_.time = when;
    // A frame the host does not want still gets its number, time and blanked flag, but frame_
    // keeps the pixels and palette of the last one composed.
    if (machine_.host().wants_frame(frame_.number)) compose(frame_);
    else frame_.blanked = screen_is_off();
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
    // 80 bytes a row in each plane (Offset 28h, byte mode); the address wraps at 64 KB. The
    // planes' cells of a row are its pixels in order, four to a cell.
    constexpr int kCellsPerRow = 80;
    const uint16_t row_bytes = uint16_t(crtc_[VgaCrtc::kOffset] * 2);
    for (int y = 0; y < 200; ++y) {
        // The row address wraps in 16 bits, as the display address does, so a page may run over
        // the end of the planes.
        const uint16_t row = uint16_t(latched_start_ + y * row_bytes);
        uint8_t* out = &frame.pixels[size_t(y) * 320];
        // For a row at FFE0h, 32 cells (128 pixels) come from the end of memory and the other 48
        // (192 pixels) from address 0. Without a wrap the second copy has length zero.
        const int before_wrap = std::min(kCellsPerRow, 65536 - row);
        std::memcpy(out, &planes_[size_t(row) * 4], size_t(before_wrap) * 4);
        std::memcpy(out + before_wrap * 4, &planes_[0], size_t(kCellsPerRow - before_wrap) * 4);
    }
}

}  // namespace platform
