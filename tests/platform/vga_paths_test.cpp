// The VGA's fast paths against its register-level model, on random register states and
// accesses; the composed picture and the dot clock against plain formulas.
#include <gtest/gtest.h>

#include <random>

#include "platform/vga.h"
#include "tests/support/test_machine.h"

namespace {

using platform::Vga;
using platform::VgaGc;
using platform::VgaPort;
using platform::VgaSeq;

// Two machines kept in step: port writes go to both cards, while a test sends memory accesses to
// the fast entry points of one and the reference ones of the other. Hosts are declared before
// machines, and machines before the references into them, because members are built in that order.
struct Pair {
    test::ScriptHost host_a, host_b;
    platform::Machine machine_a{host_a}, machine_b{host_b};
    Vga& fast = machine_a.vga();
    Vga& reference = machine_b.vga();

    Pair() {
        fast.bios_set_mode(0x13);
        reference.bios_set_mode(0x13);
    }
    void out(uint16_t port, uint8_t value) {
        fast.out8(port, value);
        reference.out8(port, value);
    }
    void set_indexed(uint16_t index_port, uint8_t index, uint8_t value) {
        out(index_port, index);
        out(uint16_t(index_port + 1), value);
    }
};

// Register values near what the show uses half of the time, anything at all otherwise.
uint8_t pick(std::mt19937& rng, std::initializer_list<uint8_t> usual) {
    // Half the draws are any byte; the rest are spread evenly over the list, which must not be
    // empty because its size is the divisor.
    if (rng() & 1) return uint8_t(rng());
    return usual.begin()[rng() % usual.size()];
}

std::string describe(const Vga& v) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "seq 2=%02x 4=%02x gc 0=%02x 1=%02x 3=%02x 4=%02x 5=%02x 7=%02x 8=%02x",
                  v.sequencer(2), v.sequencer(4), v.graphics(0), v.graphics(1), v.graphics(3),
                  v.graphics(4), v.graphics(5), v.graphics(7), v.graphics(8));
    return text;
}

TEST(VgaPaths, RandomAccessesMatchTheRegisterModel) {
    Pair pair;
    std::mt19937 rng(20261224);
    for (uint32_t a = 0; a < 65536; ++a)
        for (int p = 0; p < 4; ++p) {
            const uint8_t v = uint8_t(rng());
            pair.fast.set_plane(p, uint16_t(a), v);
            pair.reference.set_plane(p, uint16_t(a), v);
        }
    for (int step = 0; step < 400'000; ++step) {
        // Of twelve kinds, 0 to 3 write, 4 to 6 read, 7 to 9 change a register, 10 fills and 11
        // copies. Register changes persist, so later accesses meet whatever state has built up.
        const uint32_t kind = rng() % 12;
        // Neighbouring offsets, as fills and copies make, and scattered ones.
        const uint16_t offset = uint16_t((rng() & 3) ? 48000 + (rng() & 0xFF) : rng());
        // Runs cross the end of display memory now and then, and overlap in copies.
        const uint32_t count = rng() % 40;
        // One run in eight starts at 65516, so a count above 20 passes address 65535 and has to go
        // on at 0.
        const uint16_t start = (rng() % 8) ? offset : uint16_t(65536 - 20);
        if (kind < 4) {
            const uint8_t value = uint8_t(rng());
            pair.fast.write(offset, value);
            pair.reference.write_reference(offset, value);
        } else if (kind < 7) {
            // Both cards make the read, since it also loads the four latches that later writes may
            // use; these are compared at the end of the step.
            ASSERT_EQ(pair.fast.read(offset), pair.reference.read_reference(offset))
                << describe(pair.reference) << " offset " << offset;
        } else if (kind == 7) {
            pair.set_indexed(VgaPort::kSequencerIndex, VgaSeq::kMapMask,
                             pick(rng, {0x01, 0x02, 0x04, 0x08, 0x0F, 0x13}));
        } else if (kind == 8) {
            const int index = int(rng() % 9);
            const uint8_t usual[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
            uint8_t value = pick(rng, {usual[index]});
            // The write mode and read mode bits get extra weight: 0x41 is write mode 1 and 0x48 is
            // read mode 1.
            if (index == VgaGc::kMode && (rng() & 1)) value = pick(rng, {0x40, 0x41, 0x48});
            pair.set_indexed(VgaPort::kGraphicsIndex, uint8_t(index), value);
        } else if (kind == 9) {
            pair.set_indexed(VgaPort::kSequencerIndex, VgaSeq::kMemoryMode,
                             (rng() % 8) ? 0x06 : 0x0E);
        } else if (kind == 10) {
            const uint8_t value = uint8_t(rng());
            pair.fast.fill(start, value, count);
            for (uint32_t i = 0; i < count; ++i)
                pair.reference.write_reference(uint16_t(start + i), value);
        } else {
            // The source lies within four bytes of the destination. When it is below, the
            // reference loop rereads bytes it has just written, so the fast copy must give the
            // same result as an ascending copy made byte by byte.
            const uint16_t source = uint16_t(start + int(rng() % 9) - 4);
            pair.fast.copy(start, source, count);
            for (uint32_t i = 0; i < count; ++i)
                pair.reference.write_reference(uint16_t(start + i),
                                               pair.reference.read_reference(uint16_t(source + i)));
        }
        // Fills and copies touch up to 39 bytes, so the whole run is compared and not just the
        // byte at offset.
        if (kind >= 10) {
            for (uint32_t i = 0; i < count; ++i)
                for (int p = 0; p < 4; ++p)
                    ASSERT_EQ(pair.fast.plane(p, uint16_t(start + i)),
                              pair.reference.plane(p, uint16_t(start + i)))
                        << describe(pair.reference) << (kind == 10 ? " fill" : " copy") << " of "
                        << count << " at " << start << ", byte " << i << " plane " << p;
        }
        for (int p = 0; p < 4; ++p) {
            ASSERT_EQ(pair.fast.latch(p), pair.reference.latch(p)) << describe(pair.reference);
            ASSERT_EQ(pair.fast.plane(p, offset), pair.reference.plane(p, offset))
                << describe(pair.reference) << " plane " << p << " offset " << offset;
        }
    }
    // The steps compare only the addresses they aimed at; this sweep finds a stray write anywhere
    // else.
    for (uint32_t a = 0; a < 65536; ++a)
        for (int p = 0; p < 4; ++p)
            ASSERT_EQ(pair.fast.plane(p, uint16_t(a)), pair.reference.plane(p, uint16_t(a)))
                << "plane " << p << " address " << a;
}

// Each path the show takes, entered through the registers as the show writes them.
TEST(VgaPaths, ShowAccessesMatchTheRegisterModel) {
    struct Case {
        const char* what;
        uint8_t map_mask, mode, memory_mode;
    } cases[] = {
        {"mode 0, all planes", 0x0F, 0x40, 0x06},
        {"mode 0, one plane", 0x04, 0x40, 0x06},
        {"mode 0, two planes", 0x0C, 0x40, 0x06},
        {"mode 0, mask with high bits", 0x13, 0x40, 0x06},
        {"latched copy", 0x0F, 0x41, 0x06},
        {"latched copy, one plane", 0x02, 0x41, 0x06},
        {"chain-4", 0x0F, 0x40, 0x0E},
    };
    // All data bits, a single data bit, and none, where in write mode 0 the whole byte comes from
    // the latches.
    const uint8_t bit_masks[] = {0xFF, 0x20, 0x00};
    for (const Case& c : cases) {
        for (const uint8_t bit_mask : bit_masks) {
            Pair pair;
            pair.set_indexed(VgaPort::kGraphicsIndex, VgaGc::kBitMask, bit_mask);
            pair.set_indexed(VgaPort::kSequencerIndex, VgaSeq::kMemoryMode, c.memory_mode);
            pair.set_indexed(VgaPort::kSequencerIndex, VgaSeq::kMapMask, c.map_mask);
            pair.set_indexed(VgaPort::kGraphicsIndex, VgaGc::kMode, c.mode);
            for (uint32_t a = 0; a < 1024; ++a)
                for (int p = 0; p < 4; ++p) {
                    // Steps of 7 along the addresses and 61 across the planes give the four planes
                    // different bytes at each address, so a mixed-up plane shows.
                    pair.fast.set_plane(p, uint16_t(48000 + a), uint8_t(a * 7 + p * 61));
                    pair.reference.set_plane(p, uint16_t(48000 + a), uint8_t(a * 7 + p * 61));
                }
            for (uint16_t i = 0; i < 1024; ++i) {
                // The read comes first because it fills the latches that a latched copy, or a bit
                // mask other than 0xFF, writes out. Adding i below makes the data differ from the
                // byte read, except where i is a multiple of 256.
                const uint8_t a = pair.fast.read(uint16_t(48000 + i));
                const uint8_t b = pair.reference.read_reference(uint16_t(48000 + i));
                ASSERT_EQ(a, b) << c.what << " bit mask " << int(bit_mask) << " offset " << i;
                pair.fast.write(i, uint8_t(a + i));
                pair.reference.write_reference(i, uint8_t(b + i));
            }
            for (uint16_t i = 0; i < 1024; ++i)
                for (int p = 0; p < 4; ++p)
                    ASSERT_EQ(pair.fast.plane(p, i), pair.reference.plane(p, i))
                        << c.what << " bit mask " << int(bit_mask) << " plane " << p << " offset "
                        << i;
        }
    }
}

TEST(VgaCompose, RowsFollowTheStartAddressAndOffsetAcrossTheWrap) {
    test::ScriptHost host;
    platform::Machine machine(host);
    Vga& vga = machine.vga();
    vga.bios_set_mode(0x13);
    std::mt19937 rng(7);
    for (uint32_t a = 0; a < 65536; ++a)
        for (int p = 0; p < 4; ++p) vga.set_plane(p, uint16_t(a), uint8_t(rng()));
    // Start 65496 wraps after 40 bytes, at pixel 160 of the first row, and 53533 wraps at pixel 12
    // of row 150. Offset 0 repeats one row all the way down, and 255 moves 510 bytes a row, which
    // passes the end of memory during the picture.
    struct Case {
        uint16_t start;
        uint8_t offset;  // CRTC Offset: words per row
    } cases[] = {{0, 40},  {48000, 40}, {65536 - 40, 40}, {65536 - 80 * 150 - 3, 40},
                 {100, 0}, {7, 255}};
    for (const Case& c : cases) {
        vga.out8(VgaPort::kCrtcIndex, platform::VgaCrtc::kStartHigh);
        vga.out8(VgaPort::kCrtcData, uint8_t(c.start >> 8));
        vga.out8(VgaPort::kCrtcIndex, platform::VgaCrtc::kStartLow);
        vga.out8(VgaPort::kCrtcData, uint8_t(c.start));
        vga.out8(VgaPort::kCrtcIndex, platform::VgaCrtc::kOffset);
        vga.out8(VgaPort::kCrtcData, c.offset);
        // The display takes the start address at the next retrace.
        machine.make_current();
        // If the start is already displayed no change will come, so the second condition keeps the
        // loop from waiting forever.
        const uint16_t before = vga.displayed_start();
        while (vga.displayed_start() == before && c.start != before) machine.idle();
        ASSERT_EQ(vga.displayed_start(), c.start);
        platform::Frame frame;
        vga.compose(frame);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                // Each byte address holds four pixels, one per plane. For start 65496, x = 160 in
                // row 0 gives 65496 + 40 = 65536, which the cast turns into 0.
                const uint16_t address = uint16_t(c.start + y * c.offset * 2 + x / 4);
                ASSERT_EQ(frame.pixels[size_t(y * 320 + x)], vga.plane(x & 3, address))
                    << "start " << c.start << " offset " << int(c.offset) << " x " << x << " y "
                    << y;
            }
    }
}

// Wants every other frame, and changes the top left pixel after each frame it is shown.
struct Peeker : test::ScriptHost {
    struct Seen {
        uint64_t number;
        platform::Picos time;
        bool blanked;
        uint8_t top_left;
        bool dac_current;
    };
    platform::Vga* vga = nullptr;
    std::vector<Seen> seen;
    bool wants_frame(uint64_t number) override { return number % 2 == 0; }
    void frame_composed(const platform::Frame& f) override {
        // Recorded before the writes below, which set the top left pixel and the first palette
        // byte to number + 1. The next composed frame picks the new values up, and one that is not
        // composed keeps the old ones.
        seen.push_back({f.number, f.time, f.blanked, f.pixels[0], f.dac == vga->dac()});
        vga->set_plane(0, 0, uint8_t(f.number + 1));
        vga->out8(VgaPort::kDacWriteIndex, 0);
        vga->out8(VgaPort::kDacData, uint8_t(f.number + 1));
    }
};

TEST(VgaCompose, FramesNotWantedAreCountedButNotComposed) {
    Peeker host;
    platform::Machine machine(host);
    machine.make_current();
    Vga& vga = machine.vga();
    host.vga = &vga;
    vga.bios_set_mode(0x13);
    while (host.seen.size() < 4) machine.idle();
    vga.out8(VgaPort::kSequencerIndex, VgaSeq::kClockingMode);
    vga.out8(VgaPort::kSequencerData, VgaSeq::kScreenOff);
    while (host.seen.size() < 6) machine.idle();
    EXPECT_EQ(vga.frames_composed(), 6u);
    for (size_t i = 0; i < host.seen.size(); ++i) {
        const Peeker::Seen& f = host.seen[i];
        const bool composed = i % 2 == 0;
        EXPECT_EQ(f.number, i);
        EXPECT_GT(f.time, i ? host.seen[i - 1].time : 0);
        EXPECT_EQ(f.blanked, i >= 4) << "frame " << i;
        EXPECT_EQ(f.dac_current, composed) << "frame " << i;
        // A frame not composed keeps the pixels of the last one that was.
        const uint8_t shown = i >= 4 ? 0 : uint8_t(composed ? i : i - 1);
        // Frame 0 shows 0 and leaves 1 behind, which frame 1 does not show. Frame 2 shows the 2
        // left by frame 1, and from frame 4 on the blanked screen gives 0.
        EXPECT_EQ(f.top_left, shown) << "frame " << i;
    }
}

TEST(VgaTiming, DotClockConversionsMatchTheWideArithmetic) {
    using platform::VgaTiming;
    // The largest time whose product with 1007 fits in 64 bits, and the largest dot for which d *
    // 40,000,000 + 1006 does. Values on both sides of each limit are tried.
    constexpr int64_t kFitsTime = INT64_MAX / 1007;
    constexpr int64_t kFitsDot = (INT64_MAX - 1006) / 40'000'000;
    for (int64_t t : {int64_t(0), int64_t(1), int64_t(39'721), int64_t(39'722),
                      int64_t(123'456'789'012'345), kFitsTime - 1, kFitsTime, kFitsTime + 1,
                      -kFitsTime - 1, int64_t(-39'722), INT64_MAX, INT64_MIN}) {
        // One dot lasts 40,000,000 / 1007 ps, about 39721.9. At 39721 the product is 39,999,047
        // and gives dot 0; at 39722 it is 40,000,054 and gives dot 1.
        EXPECT_EQ(VgaTiming::dots_at(t), int64_t((__int128)t * 1007 / 40'000'000)) << t;
    }
    for (int64_t d : {int64_t(0), int64_t(1), int64_t(1006), int64_t(8'800'000'000), kFitsDot,
                      kFitsDot + 1, int64_t(-1), -kFitsDot - 1, int64_t(1) << 40}) {
        // For positive dots, adding 1006 rounds up to the first picosecond that belongs to the
        // dot: dot 1 gives 40,001,006 / 1007 = 39722.
        EXPECT_EQ(VgaTiming::time_of_dot(d), int64_t(((__int128)d * 40'000'000 + 1006) / 1007))
            << d;
    }
}

}  // namespace
