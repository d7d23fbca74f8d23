/*
 * Checks the retrace-locked timer interrupt and the keyboard handler on an emulated machine. Time
 * passes there only while the code under test waits or the test calls idle_step, so the loops
 * below drive the machine forward. The hooks report through globals, which SetUp clears before
 * each clock test. Sound is set up without a device, so these tests exercise the clock alone, and
 * the keyboard tests build their own machine for every case.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "display/palette.h"
#include "display/vga.h"
#include "pc/pc.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/pit.h"
#include "platform/vga.h"
#include "sound/sound.h"
#include "tests/support/test_machine.h"

namespace {

std::string g_calls;
uint16_t g_ticks_at_frame_hook = 0;
// Notes the tick count as seen from inside the hook, to show later whether the counter moves
// before or after the hook is called.
void record_frame_hook() {
    g_calls += 'F';
    g_ticks_at_frame_hook = retrace_ticks;
}
void record_scene_hook() { g_calls += 'S'; }

// Brings the machine to the point where sound_start can be called, but leaves that call to each
// test because they need different rates.
struct Running : ::testing::Test {
    test::TestMachine tm;
    void SetUp() override {
        ASSERT_EQ(sound_setup(kDeviceNone, 0, 7, 0), 1);
        set_unchained_mode();
        set_max_scan_line(1);
        retrace_ticks = 0;
        g_calls.clear();
        frame_hook = record_frame_hook;
        scene_hook = record_scene_hook;
    }
    void TearDown() override {
        // Stopping comes first so that no further interrupt can reach the recording hooks while
        // they are being replaced.
        sound_stop();
        frame_hook = scene_hook = empty_hook;
    }
};

TEST_F(Running, OneTickPerFrameWithFrameHookFirst) {
    ASSERT_EQ(sound_start(10000), 1);
    // Lines the test up with a tick and zeroes the counter; without it the frame count and the
    // tick count would start at different moments.
    wait_ticks_then_clear();
    const uint64_t frames_before = tm.machine.vga().frames_composed();
    while (retrace_ticks < 50) idle_step();
    const uint64_t frames = tm.machine.vga().frames_composed() - frames_before;
    EXPECT_EQ(frames, 50u);
    ASSERT_GE(g_calls.size(), 2u);
    // Steps over whole pairs, so a last 'F' whose 'S' has not run yet is left out of the
    // comparison.
    for (size_t i = 0; i + 1 < g_calls.size(); i += 2) EXPECT_EQ(g_calls.substr(i, 2), "FS");
    // Equal only if the interrupt raises the counter before it calls the frame hook; otherwise the
    // hook would have seen one less.
    EXPECT_EQ(g_ticks_at_frame_hook, retrace_ticks);
}

TEST_F(Running, TheInterruptRunsInsideTheRetrace) {
    static bool in_retrace = false;
    // The lambda captures nothing and so needs a static to report through. It starts false, so the
    // test also fails if the hook never runs.
    frame_hook = [] { in_retrace = (port_in8(kInputStatus1) & kInputStatusRetrace) != 0; };
    ASSERT_EQ(sound_start(10000), 1);
    wait_ticks_then_clear();
    EXPECT_TRUE(in_retrace);
}

TEST_F(Running, RatesAboveTheLimitAreRefused) {
    EXPECT_EQ(sound_start(41001), 0);
    // A refused rate must leave vector 8 alone, not just return 0.
    EXPECT_NE(dos_get_vector(8), retrace_isr);
    EXPECT_EQ(sound_start(41000), 1);
    EXPECT_EQ(dos_get_vector(8), retrace_isr);
}

TEST_F(Running, StopRestoresVectorTimerAndClock) {
    const InterruptRoutine before = dos_get_vector(8);
    ASSERT_EQ(sound_start(21000), 1);
    for (int i = 0; i < 5; ++i) wait_ticks_then_clear();
    sound_stop();
    EXPECT_EQ(dos_get_vector(8), before);
    // The restored reload takes over at the next reload of the counter.
    while (tm.machine.pit().pending_reload()) idle_step();
    // 65,536 is the longest count of the 16-bit timer, its usual setting under DOS.
    EXPECT_EQ(tm.machine.pit().reload(), 65536u);
    EXPECT_TRUE(tm.machine.dos().clock_was_set());
    // With the interrupt gone nothing may count ticks any more, even though five more retraces go
    // by.
    const uint16_t ticks = retrace_ticks;
    for (int i = 0; i < 5; ++i) wait_vertical_retrace();  // the retrace is the main flow's again
    EXPECT_EQ(retrace_ticks, ticks);
    ASSERT_EQ(sound_start(21000), 1);  // TearDown stops it again
}

// Only the last byte is kept: an Esc followed by any other byte before the scene looks is lost.
TEST(KeyboardHandler, KeepsOnlyTheLastScanCode) {
    // 0x81 is the release code of Esc (0x01), so even letting go of the key replaces the press.
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t seen;
    } cases[] = {{{0x01}, 0x01}, {{0x01, 0x81}, 0x81}, {{0x01, 0x39}, 0x39}, {{0x39, 0x01}, 0x01}};
    for (const Case& c : cases) {
        test::TestMachine tm;
        install_keyboard_handler();
        key_scancode = 0;
        for (uint8_t b : c.bytes) tm.machine.keyboard().send(b);
        // Gives the machine time to deliver the queued bytes, each through its own interrupt.
        for (int i = 0; i < 20; ++i) idle_step();
        EXPECT_EQ(key_scancode, c.seen);
        // An empty BIOS buffer shows that the handler does not pass the bytes on to the BIOS.
        EXPECT_TRUE(tm.machine.dos().bios_keyboard_buffer.empty());
        EXPECT_EQ(tm.machine.keyboard().acknowledges(), c.bytes.size());
        restore_keyboard_handler();
        EXPECT_EQ(dos_get_vector(9), tm.machine.default_vector(9));
    }
}

// Port B is written twice per byte: bit 7 set, then the value read with bit 7 cleared, whatever
// the bit was before.
TEST(KeyboardHandler, AcknowledgeLeavesBit7OfPortBClear) {
    for (const uint8_t before : {0x00, 0x03, 0x80, 0x83}) {
        test::TestMachine tm;
        install_keyboard_handler();
        port_out8(kSystemControlB, before);
        // Read after the port write above, so whatever that write does to the count is left out of
        // the difference.
        const uint64_t acknowledges = tm.machine.keyboard().acknowledges();
        tm.machine.keyboard().send(0x39);
        for (int i = 0; i < 20; ++i) idle_step();
        // For 0x83 the expected value is 0x03: bit 7 goes and the low bits survive.
        EXPECT_EQ(tm.machine.keyboard().port_b(), before & 0x7F) << int(before);
        EXPECT_EQ(tm.machine.keyboard().acknowledges(), acknowledges + 1) << int(before);
        restore_keyboard_handler();
    }
}

}  // namespace
