/*
 * Drives the emulated timer, interrupt controller and retrace status through the port numbers a
 * DOS program would use, and checks the results in virtual time. A test hooks vector 8 or watches
 * a status bit, then calls idle_step until something happens. The handler keeps its results in
 * file globals, so a test resets the call count before it installs the vector.
 */
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/vga.h"
#include "tests/support/test_machine.h"

namespace {

int g_timer_calls = 0;
platform::Picos g_last_call = 0;
void counting_timer() {
    ++g_timer_calls;
    g_last_call = platform::Machine::current()->now();
    port_out8(0x20, 0x20);
}

TEST(Pit, Mode2ReloadGivesItsRate) {
    test::TestMachine tm;
    g_timer_calls = 0;
    dos_set_vector(8, counting_timer);
    // Control word 0x34 selects counter 0, low byte then high byte, mode 2. The bytes 0x40 and
    // 0x41 make a reload of 0x4140 = 16704.
    port_out8(0x43, 0x34);
    port_out8(0x40, 0x40);
    port_out8(0x40, 0x41);
    const platform::Picos start = tm.machine.now();
    while (g_timer_calls < 100) idle_step();
    const double seconds = double(g_last_call - start) / 1e12;
    EXPECT_NEAR(seconds, 100 * 16704 / 1193182.0, 1e-6);
}

TEST(Pit, ReloadWithoutControlWordWaitsForTheNextReload) {
    test::TestMachine tm;
    port_out8(0x43, 0x34);
    port_out8(0x40, 0x40);
    port_out8(0x40, 0x41);
    // A reload of 0 counts as 65536. It stays pending until the running count of 16704 ends.
    port_out8(0x40, 0);
    port_out8(0x40, 0);
    EXPECT_EQ(tm.machine.pit().reload(), 16704u);
    EXPECT_EQ(tm.machine.pit().pending_reload(), 65536u);
    g_timer_calls = 0;
    dos_set_vector(8, counting_timer);
    while (g_timer_calls < 1) idle_step();
    EXPECT_EQ(tm.machine.pit().reload(), 65536u);
}

TEST(Pit, LatchedCountFallsAtTheInputClock) {
    test::TestMachine tm;
    port_out8(0x43, 0x34);
    port_out8(0x40, 0xB4);
    port_out8(0x40, 0xB4);
    auto read = [] {
        // The latch command freezes the count so that both halves belong to one moment. The low
        // byte comes out first, hence its separate statement.
        port_out8(0x43, 0x00);
        const uint8_t lo = port_in8(0x40);
        return uint16_t(lo | port_in8(0x40) << 8);
    };
    const uint16_t first = read();
    EXPECT_EQ(first, 0xB4B4);
    uint16_t now = first;
    int passes = 0;
    while (first - now <= 6) {
        idle_step();
        now = read();
        ++passes;
    }
    // Each idle pass on a watched counter advances one count, so the wait is short and exact.
    EXPECT_EQ(first - now, 7);
    EXPECT_EQ(passes, 7);
}

TEST(Pic, InterruptsWaitForTheFlagAndTheEndOfInterrupt) {
    test::TestMachine tm;
    static int calls = 0;
    calls = 0;
    dos_set_vector(8, [] { ++calls; });  // never acknowledges
    interrupts_off();
    tm.machine.pic().raise(0);
    idle_step();
    EXPECT_EQ(calls, 0);
    interrupts_on();
    EXPECT_EQ(calls, 1);
    tm.machine.pic().raise(0);
    idle_step();
    EXPECT_EQ(calls, 1);  // still in service without an end of interrupt
    port_out8(0x20, 0x20);
    EXPECT_EQ(calls, 2);
}

TEST(Clock, VirtualWaitsJumpToTheNextRetraceEdge) {
    test::TestMachine tm;
    while (!(port_in8(0x3DA) & 8)) idle_step();
    const int64_t dots = platform::VgaTiming::dots_at(tm.machine.now());
    EXPECT_EQ(dots % platform::VgaTiming::kDotsPerFrame, 412 * 800);
    while (port_in8(0x3DA) & 8) idle_step();
    EXPECT_EQ(platform::VgaTiming::dots_at(tm.machine.now()) % platform::VgaTiming::kDotsPerFrame,
              414 * 800);
}

}  // namespace
