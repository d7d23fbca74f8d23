/*
 * Runs the palette fader frame by frame and checks what reaches the VGA's colour registers, then
 * checks the word and video memory copies. The fader works from globals: two palette pointers, a
 * range, a remaining count and a frame clock, all of which the fixture sets before each test.
 * During a fade, even clock values move the buffer one step toward the target and odd ones upload
 * it. That alternation decides how long a fade lasts and where it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/state.h"
#include "display/copy.h"
#include "display/palette.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "platform/vga.h"
#include "tests/support/test_machine.h"

namespace {

struct Fader : ::testing::Test {
    test::TestMachine tm;
    uint8_t dac[768] = {};
    uint8_t target[768] = {};
    void SetUp() override {
        dac_palette = dac;
        target_palette = target;
        fade_first = 0;
        fade_count = 256;
        fade_steps = 0;
    }
    const std::array<uint8_t, 768>& hw() { return tm.machine.vga().dac(); }
};

TEST_F(Fader, IdleOnlyCountsTheClock) {
    bios_set_mode(0x13);
    const auto before = hw();
    frame_clock = 7;
    // Changes the buffer but not the hardware, so an upload by mistake would show; ten calls cover
    // both even and odd frames.
    std::fill(dac, dac + 768, 5);
    for (int i = 0; i < 10; ++i) palette_fader();
    EXPECT_EQ(frame_clock, 17);
    EXPECT_EQ(hw(), before);
}

TEST_F(Fader, FullFadeEndsByParityOfTheStart) {
    // The count drops on upload frames. Starting at clock 1 gives 63 steps and 63 uploads, 126
    // frames, and reaches 0. Starting at 0 uploads first, so the 63rd upload comes on frame 125
    // after only 62 steps and leaves 63 - 62 = 1.
    for (auto [start_clock, expected] :
         {std::pair{uint16_t(1), uint8_t(0)}, {uint16_t(0), uint8_t(1)}}) {
        std::fill(dac, dac + 768, 63);
        std::fill(target, target + 768, 0);
        frame_clock = start_clock;  // the next frame is even (a step) when this is odd
        fade_steps = 63;
        int frames = 0;
        while (fade_steps) {
            palette_fader();
            ++frames;
        }
        EXPECT_EQ(frames, start_clock == 1 ? 126 : 125);
        EXPECT_EQ(hw()[0], expected) << "start " << start_clock;
        EXPECT_EQ(hw()[767], expected);
    }
}

TEST_F(Fader, EmptyRangeStillCountsDown) {
    bios_set_mode(0x13);
    const auto before = hw();
    // No entries to send, yet the countdown must still finish, or code waiting for fade_steps to
    // reach 0 would hang.
    fade_count = 0;
    fade_steps = 3;
    frame_clock = 0;
    for (int i = 0; i < 6; ++i) palette_fader();
    EXPECT_EQ(fade_steps, 0);
    EXPECT_EQ(hw(), before);
}

TEST_F(Fader, RangeStartsAtFadeFirst) {
    // The buffer holds the range from its own start: its entry 0 goes to colour register 17, not
    // to register 0.
    fade_first = 17;
    fade_count = 239;
    dac[0] = 11;
    dac[1] = 22;
    dac[2] = 33;
    std::copy(dac, dac + 768, target);
    frame_clock = 0;  // next frame is an upload
    fade_steps = 1;
    palette_fader();
    EXPECT_EQ(hw()[17 * 3], 11);
    EXPECT_EQ(hw()[17 * 3 + 2], 33);
}

TEST_F(Fader, StepToDacClampsAtTheTarget) {
    struct Case {
        uint8_t source, target, step, result;
    } cases[] = {
        {40, 10, 25, 15}, {40, 10, 35, 10}, {10, 40, 35, 40}, {10, 40, 0, 10}, {63, 0, 62, 1}};
    for (const Case& c : cases) {
        uint8_t s[3] = {c.source, c.source, c.source}, t[3] = {c.target, c.target, c.target};
        palette_step_to_dac(s, t, 200, 1, c.step);
        // Register 200 starts at byte 600, three bytes per colour.
        EXPECT_EQ(hw()[600], c.result)
            << int(c.source) << "->" << int(c.target) << " by " << int(c.step);
        // The step is worked out from the unchanged source each time, so callers pass a total
        // distance and not an increment.
        EXPECT_EQ(s[0], c.source);
        // It writes inside a vertical retrace.
        EXPECT_TRUE(port_in8(kInputStatus1) & kInputStatusRetrace);
    }
}

TEST(Copies, WordsAndLatchedVideoBytes) {
    test::TestMachine tm;
    uint16_t a[4] = {1, 2, 3, 4}, b[4] = {};
    copy_words(a, b, 0);
    EXPECT_EQ(b[0], 0);
    copy_words(a, b, 3);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 0);

    set_unchained_mode();
    platform::Vga& vga = tm.machine.vga();
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 160; ++i) vga.set_plane(p, uint16_t(48000 + i), uint8_t(1 + p + i));
    // In write mode 1 a read fills the four latches and a write stores them, so one byte copied
    // moves four pixels.
    set_write_mode(1);
    // Index 2 in the low byte, mask 0x0F in the high byte: all four planes are written.
    port_out16(kSequencerIndex, 0x0F02);
    copy_video_bytes(48000, 0, 40);
    copy_video_bytes(48000 + 80, 80 * 199 + 40, 80);  // runs on past the row's end into the next
    set_write_mode(0);
    platform::Frame f;
    vga.compose(f);
    // Pixel x lies in plane x % 4 at byte x / 4, hence the same sum as in the fill loop.
    for (int x = 0; x < 160; ++x) EXPECT_EQ(f.pixels[size_t(x)], 1 + (x % 4) + x / 4) << x;
    EXPECT_EQ(f.pixels[320], 0);
    EXPECT_EQ(vga.plane(2, 80 * 199 + 40 + 79), 1 + 2 + 80 + 79);
}

}  // namespace
