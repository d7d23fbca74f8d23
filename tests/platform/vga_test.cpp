/*
 * Runs the display helpers against the emulated VGA and checks what the card then holds:
 * registers, plane bytes, composed frames and palette entries. The fixture sets the unchained mode
 * before each of its tests; helpers and test then share one card, whose planes can also be set and
 * read directly, past the registers. Tests that need time to pass wait for a retrace.
 */
#include <gtest/gtest.h>

#include "display/vga.h"
#include "pc/pc.h"
#include "platform/vga.h"
#include "tests/support/test_machine.h"

namespace {

struct Unchained : ::testing::Test {
    test::TestMachine tm;
    platform::Vga& vga = tm.machine.vga();
    void SetUp() override {
        set_unchained_mode();
        // The register holds the scan lines per row less one, so each row covers two lines and the
        // picture has 200 rows.
        set_max_scan_line(1);
    }
};

TEST_F(Unchained, RegistersAfterTheModeSet) {
    // Memory mode 0x06 has the chain-4 bit clear. In CRTC register 0x11 bit 7 is clear, which
    // leaves CRTC registers 0 to 7 writable.
    EXPECT_EQ(vga.sequencer(4), 0x06);
    EXPECT_EQ(vga.crtc(0x11), 0x0E);
    EXPECT_EQ(vga.crtc(0x14), 0x00);
    EXPECT_EQ(vga.crtc(0x17), 0xE3);
    EXPECT_EQ(vga.crtc(0x09), 0x01);
    EXPECT_EQ(vga.sequencer(2), 0x0F);
    EXPECT_EQ(vga.graphics(5) & 3, 0);
    EXPECT_TRUE(vga.graphics_mode());
}

TEST_F(Unchained, PixelPlacementByPlaneAndOffset) {
    struct Case {
        uint8_t map_mask;
        uint16_t offset;
        int x, y;
    } cases[] = {
        {1, 0, 0, 0}, {2, 0, 1, 0}, {1, 1, 4, 0}, {1, 80, 0, 1}, {8, 80 * 199 + 79, 319, 199}};
    // A byte offset covers four pixels: x = 4 * (offset % 80) + plane. Plane 3 at offset 80 * 199
    // + 79 gives x = 4 * 79 + 3 = 319 in row 199.
    for (const Case& c : cases) {
        set_map_mask(c.map_mask);
        video_write(c.offset, 77);
        platform::Frame f;
        tm.machine.vga().compose(f);
        EXPECT_EQ(f.pixels[size_t(c.y * 320 + c.x)], 77)
            << "mask " << int(c.map_mask) << " offset " << c.offset;
        video_write(c.offset, 0);
    }
}

TEST_F(Unchained, AllFourPagesBlackAfterTheModeSet) {
    for (int p = 0; p < 4; ++p)
        for (uint32_t o = 0; o < 64000; o += 997) EXPECT_EQ(vga.plane(p, uint16_t(o)), 0);
}

TEST_F(Unchained, LatchedCopyMovesFourPlanesPerByte) {
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 40; ++i) vga.set_plane(p, uint16_t(48000 + i), uint8_t(p * 50 + i));
    set_write_mode(1);
    // A 16-bit write puts the low byte, 2, in the index port and 0x0F in the data port after it,
    // which enables all four planes.
    port_out16(kSequencerIndex, 0x0F02);
    // The read runs first, as an argument, and loads all four latches; write mode 1 stores those
    // and ignores the byte passed.
    for (uint16_t i = 0; i < 40; ++i) video_write(i, video_read(uint16_t(48000 + i)));
    set_write_mode(0);
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 40; ++i) EXPECT_EQ(vga.plane(p, uint16_t(i)), uint8_t(p * 50 + i));
}

TEST_F(Unchained, BitMaskTakesLatchBitsWhereClear) {
    set_map_mask(1);
    vga.set_plane(0, 10, 0xF0);
    // Read only to load the latch with 0xF0. The write then gives (0x05 & 0x0F) | (0xF0 & 0xF0) =
    // 0xF5.
    video_read(10);
    port_out8(kGraphicsIndex, kGcBitMask);
    port_out8(kGraphicsData, 0x0F);
    video_write(10, 0x05);
    EXPECT_EQ(vga.plane(0, 10), 0xF5);
    port_out8(kGraphicsData, 0xFF);
}

TEST_F(Unchained, ReadMapSelectChoosesThePlaneRead) {
    for (int p = 0; p < 4; ++p) vga.set_plane(p, 5, uint8_t(10 + p));
    for (int p = 0; p < 4; ++p) {
        port_out8(kGraphicsIndex, 4);
        port_out8(kGraphicsData, uint8_t(p));
        EXPECT_EQ(video_read(5), 10 + p);
    }
}

TEST_F(Unchained, StartAddressIsTakenAtTheStartOfRetrace) {
    vga.set_plane(0, 16000, 9);
    wait_vertical_retrace();
    set_display_start(16000);
    EXPECT_EQ(vga.displayed_start(), 0);  // the retrace already began with the old address
    wait_vertical_retrace();
    EXPECT_EQ(vga.displayed_start(), 16000);
    platform::Frame f;
    vga.compose(f);
    EXPECT_EQ(f.pixels[0], 9);
}

TEST_F(Unchained, ScreenOffShowsBlackAndTimingGoesOn) {
    screen_off();
    EXPECT_TRUE(vga.screen_is_off());
    const size_t before = tm.host.frames.size();
    wait_vertical_retrace();
    wait_vertical_retrace();
    EXPECT_GT(tm.host.frames.size(), before);
    EXPECT_TRUE(vga.last_frame().blanked);
    screen_on();
    EXPECT_FALSE(vga.screen_is_off());
}

TEST_F(Unchained, FramesArriveAt70HzFromTheModeSet) {
    // Lines the start up with a retrace edge, so the 70 waits below span 70 whole frames. A 25.175
    // MHz dot clock over 800 * 449 dots gives 70.086 Hz.
    wait_vertical_retrace();
    const platform::Picos start = tm.machine.now();
    for (int i = 0; i < 70; ++i) wait_vertical_retrace();
    const double seconds = double(tm.machine.now() - start) / 1e12;
    EXPECT_NEAR(70 / seconds, 70.086, 0.001);
    ASSERT_FALSE(tm.host.frames.empty());
    EXPECT_EQ(tm.host.frames.front(), 0u);
    for (size_t i = 1; i < tm.host.frames.size(); ++i) EXPECT_EQ(tm.host.frames[i], i);
}

TEST(Vga, DacIndexAutoAdvancesAndWraps) {
    test::TestMachine tm;
    port_out8(kDacWriteIndex, 255);
    // Three bytes make an entry, so 1, 2, 3 fill entry 255 at bytes 765 to 767 and the index wraps
    // to entry 0. Only six bits of 66 are kept, which leaves 2.
    for (uint8_t v : {1, 2, 3, 4, 5, 66}) port_out8(kDacData, v);
    const auto& dac = tm.machine.vga().dac();
    EXPECT_EQ(dac[765], 1);
    EXPECT_EQ(dac[767], 3);
    EXPECT_EQ(dac[0], 4);
    EXPECT_EQ(dac[2], 66 & 0x3F);
    port_out8(kDacReadIndex, 255);
    EXPECT_EQ(port_in8(kDacData), 1);
    EXPECT_EQ(port_in8(kDacData), 2);
    EXPECT_EQ(port_in8(kDacData), 3);
    EXPECT_EQ(port_in8(kDacData), 4);
}

TEST(Vga, DefaultPaletteOfMode13) {
    test::TestMachine tm;
    bios_set_mode(0x13);
    const auto& dac = tm.machine.vga().dac();
    auto entry = [&](int i) {
        return std::array<int, 3>{dac[size_t(i * 3)], dac[size_t(i * 3 + 1)],
                                  dac[size_t(i * 3 + 2)]};
    };
    EXPECT_EQ(entry(6), (std::array<int, 3>{0x2A, 0x15, 0x00}));
    EXPECT_EQ(entry(15), (std::array<int, 3>{63, 63, 63}));
    EXPECT_EQ(entry(9), (std::array<int, 3>{0x15, 0x15, 63}));
    EXPECT_EQ(entry(16), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(entry(31), (std::array<int, 3>{63, 63, 63}));
    // From entry 32 on, a block has 24 entries, four for each s: entry 40 is 32 + 4 * 2 + 0.
    EXPECT_EQ(entry(32), (std::array<int, 3>{0, 0, 63}));   // block (63, 0), s = 0, j = 0
    EXPECT_EQ(entry(33), (std::array<int, 3>{16, 0, 63}));  // L1 = 15.75 -> 16
    EXPECT_EQ(entry(40), (std::array<int, 3>{63, 0, 0}));   // s = 2, j = 0
    EXPECT_EQ(entry(248), (std::array<int, 3>{0, 0, 0}));
    // (28,14): L = 14, 17.5 -> 17 (ties down), 21, 24.5 -> 24, 28
    EXPECT_EQ(entry(32 + 4 * 24 + 1), (std::array<int, 3>{17, 14, 28}));
    EXPECT_EQ(entry(32 + 4 * 24 + 3), (std::array<int, 3>{24, 14, 28}));
}
}  // namespace
