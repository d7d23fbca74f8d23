/*
 * Checks the DOS-style services against the machine behind them: memory allocation, keyboard
 * interrupts, the clock and ports that no device answers. Tests act through the program's own
 * calls and read the outcome from those calls or from the machine's state. Keyboard bytes arrive
 * by interrupt, so those tests call idle_step to let them come in.
 */
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "tests/support/test_machine.h"

namespace {

TEST(Memory, FreeAmountIsTheSettingAndShrinksWithAllocations) {
    for (uint32_t setting : {306663u, 306664u, 560000u}) {
        platform::MachineConfig c;
        c.free_memory_bytes = setting;
        test::TestMachine tm(c);
        EXPECT_EQ(dos_free_memory(), setting);
        const FarPtr a = dos_alloc(1000);
        ASSERT_FALSE(far_is_null(a));
        EXPECT_EQ(a.offset, 0);
        // Blocks are whole 16-byte paragraphs: 1000 bytes take 63 of them, or 1008.
        EXPECT_EQ(dos_free_memory(), setting - 1008);
        dos_free(a);
        EXPECT_EQ(dos_free_memory(), setting);
    }
}

TEST(Memory, AllocationFailsCleanlyWhenNothingIsLeft) {
    platform::MachineConfig c;
    c.free_memory_bytes = 70000;
    test::TestMachine tm(c);
    const FarPtr a = dos_alloc(65550);
    ASSERT_FALSE(far_is_null(a));
    EXPECT_TRUE(far_is_null(dos_alloc(65550)));
    uint8_t* p = far_address(a);
    p[0] = 1;
    // This offset lies beyond 64 KB, so the pointer has to run on past the reach of a 16-bit
    // offset.
    p[65549] = 2;
    EXPECT_EQ(tm.machine.memory().at(far_linear(a) + 65549), 2);
}

TEST(Keyboard, BytesArriveOneAtATimeOnIrq1) {
    test::TestMachine tm;
    // Static, because the handler below captures nothing and could not reach a local variable.
    static std::vector<uint8_t> seen;
    seen.clear();
    dos_set_vector(9, [] {
        seen.push_back(port_in8(0x60));
        // Ends the interrupt; while IRQ1 is in service the controller holds back the second byte.
        port_out8(0x20, 0x20);
    });
    tm.machine.keyboard().press(0x01);
    tm.machine.keyboard().release(0x01);
    for (int i = 0; i < 10 && seen.size() < 2; ++i) idle_step();
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x01, 0x81}));
}

TEST(Keyboard, TheSystemHandlerFillsTheBiosBuffer) {
    test::TestMachine tm;
    tm.machine.keyboard().press(0x1E);
    tm.machine.keyboard().release(0x1E);
    for (int i = 0; i < 10; ++i) idle_step();
    // The release adds no entry, so one keystroke leaves one.
    EXPECT_EQ(tm.machine.dos().bios_keyboard_buffer.size(), 1u);
}

TEST(Dos, SettingTheClockStaysInsideTheStandIn) {
    test::TestMachine tm;
    dos_set_date(1994, 7, 3);
    dos_set_time(12, 34, 56, 0);
    EXPECT_EQ(tm.machine.dos().clock().year, 1994);
    EXPECT_EQ(tm.machine.dos().clock().seconds, 56);
    EXPECT_TRUE(tm.machine.dos().clock_was_set());
}

TEST(Bus, UnclaimedPortsReadFF) {
    test::TestMachine tm;
    EXPECT_EQ(port_in8(0x2F8), 0xFF);
    EXPECT_EQ(port_in8(0x378), 0xFF);
}

}  // namespace
