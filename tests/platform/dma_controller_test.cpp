/*
 * Drives the DMA controller through its I/O ports, then pulls bytes as a sound card would, with
 * read_transfer. program() loads one channel, and the tests compare the bytes delivered, the
 * channel's state and the values read back. A new CardMachine for each test or loop pass keeps
 * mask, status and flip-flop from carrying over.
 */
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "tests/platform/sb_gus_machine.h"

namespace {

struct ChannelPorts {
    int channel;
    uint16_t address, count, page;
};
// Entries stand in channel order, since tests pick kPorts[1] and kPorts[3] by channel number.
constexpr ChannelPorts kPorts[] = {
    {0, 0x00, 0x01, 0x87}, {1, 0x02, 0x03, 0x83}, {2, 0x04, 0x05, 0x81}, {3, 0x06, 0x07, 0x82}};

void program(const ChannelPorts& p, uint8_t page, uint16_t address, uint16_t transfers,
             uint8_t mode) {
    // Bit 2 masks the channel, so it cannot transfer with half-loaded registers; the last write,
    // without that bit, releases it.
    port_out8(0x0A, uint8_t(4 + p.channel));
    port_out8(0x0B, uint8_t(mode + p.channel));
    // Address and count each pass through an 8-bit port, low byte first. Clearing the flip-flop
    // makes the next byte the low one.
    port_out8(0x0C, 0);
    port_out8(p.address, uint8_t(address));
    port_out8(p.address, uint8_t(address >> 8));
    port_out8(p.page, page);
    port_out8(0x0C, 0);
    // The chip takes the count less one: 3 transfers are loaded as 2.
    port_out8(p.count, uint8_t(transfers - 1));
    port_out8(p.count, uint8_t((transfers - 1) >> 8));
    port_out8(0x0A, uint8_t(p.channel));
}

TEST(Dma8237, EachChannelReadsItsPageAndStopsAtTerminalCount) {
    for (const ChannelPorts& p : kPorts) {
        SCOPED_TRACE(p.channel);
        test::CardMachine cm;
        auto& memory = cm.machine.memory();
        // Page 03h and address 1230h form linear 31230h. The fourth byte lies past the count and
        // must not be delivered.
        for (uint32_t i = 0; i < 4; ++i) memory.at(0x31230 + i) = uint8_t(0x10 * p.channel + i);
        program(p, 0x03, 0x1230, 3, 0x48);
        const auto& ch = cm.dma->channel(p.channel);
        EXPECT_EQ(ch.base_address, 0x1230);
        EXPECT_EQ(ch.base_count, 2);
        EXPECT_EQ(ch.page, 3);
        EXPECT_FALSE(ch.masked);
        uint8_t v = 0;
        for (uint8_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(cm.dma->read_transfer(p.channel, v));
            EXPECT_EQ(v, 0x10 * p.channel + i);
        }
        // The third transfer took the count past 0: the channel masked itself.
        EXPECT_TRUE(ch.masked);
        EXPECT_TRUE(ch.terminal_count);
        EXPECT_FALSE(cm.dma->read_transfer(p.channel, v));
        EXPECT_EQ(port_in8(0x08) & (1 << p.channel), 1 << p.channel);
        EXPECT_EQ(port_in8(0x08), 0);  // reading the status clears it
    }
}

TEST(Dma8237, AddressWrapsInsideItsPage) {
    test::CardMachine cm;
    auto& memory = cm.machine.memory();
    memory.at(0x2FFFF) = 0xAB;
    memory.at(0x20000) = 0xCD;
    memory.at(0x30000) = 0xEE;
    program(kPorts[1], 0x02, 0xFFFF, 2, 0x48);
    uint8_t a = 0, b = 0;
    ASSERT_TRUE(cm.dma->read_transfer(1, a));
    ASSERT_TRUE(cm.dma->read_transfer(1, b));
    EXPECT_EQ(a, 0xAB);
    EXPECT_EQ(b, 0xCD);  // not 0xEE: the page register does not count
}

TEST(Dma8237, MaskedOrWriteModeChannelGivesTheCardNothing) {
    struct Case {
        const char* what;
        uint8_t mode;
        bool unmask;
    } cases[] = {{"masked", 0x48, false}, {"write to memory", 0x44, true}, {"verify", 0x40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CardMachine cm;
        program(kPorts[3], 0x01, 0x0000, 10, c.mode);
        // program() ends by unmasking, so the masked case has to set the mask again.
        if (!c.unmask) port_out8(0x0A, 4 + 3);
        uint8_t v = 0;
        EXPECT_FALSE(cm.dma->read_transfer(3, v));
        // Ten transfers load 9, and a refused request must leave it there.
        EXPECT_EQ(cm.dma->channel(3).current_count, 9);
    }
}

TEST(Dma8237, FlipFlopOrdersBytesAndReadsBackTheCurrentAddress) {
    test::CardMachine cm;
    program(kPorts[1], 0x00, 0x4321, 5, 0x48);
    uint8_t v = 0;
    // Moves the address from 4321h to 4322h and the count from 4 to 3.
    ASSERT_TRUE(cm.dma->read_transfer(1, v));
    port_out8(0x0C, 0);
    const uint8_t lo = port_in8(0x02);
    const uint8_t hi = port_in8(0x02);
    EXPECT_EQ(lo | hi << 8, 0x4322);
    port_out8(0x0C, 0);
    EXPECT_EQ(port_in8(0x03) | port_in8(0x03) << 8, 3);
    // A stray byte leaves the flip-flop on the high byte until it is cleared again.
    port_out8(0x02, 0x55);
    EXPECT_TRUE(cm.dma->flip_flop_high());
    port_out8(0x0C, 0);
    EXPECT_FALSE(cm.dma->flip_flop_high());
}

}  // namespace
