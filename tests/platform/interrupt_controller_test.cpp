#include <gtest/gtest.h>

#include "platform/pic.h"
#include "tests/support/test_machine.h"

namespace {

struct PendingCase {
    uint8_t served;     // acknowledged first, so in service
    uint8_t requested;  // raised after
    uint8_t mask;
    int expected;
};

TEST(Pic, PendingGivesTheHighestPriorityUnlessAnEqualOrHigherIsServed) {
    const PendingCase cases[] = {
        {0x00, 0x00, 0x00, -1},  // nothing asked
        {0x00, 0x01, 0x00, 0},
        {0x00, 0x82, 0x00, 1},  // the lowest number wins
        {0x00, 0x82, 0x02, 7},  // masked requests are passed over
        {0x00, 0xFF, 0xFF, -1},
        {0x01, 0x02, 0x00, -1},  // a higher priority in service holds back a lower one
        {0x04, 0x02, 0x00, 1},   // a lower priority in service does not
        {0x02, 0x02, 0x00, -1},  // nor does the same line, requested again while served
        {0x80, 0x80, 0x7F, -1},
        {0x20, 0x48, 0x08, -1},  // the unmasked request lies below the served line
        {0x40, 0x21, 0x01, 5},
    };
    for (const PendingCase& c : cases) {
        test::TestMachine tm;
        platform::Pic& pic = tm.machine.pic();
        for (int irq = 0; irq < 8; ++irq) {
            if (c.served & (1 << irq)) {
                pic.raise(irq);
                pic.acknowledge(irq);
            }
        }
        for (int irq = 0; irq < 8; ++irq)
            if (c.requested & (1 << irq)) pic.raise(irq);
        pic.out8(0x21, c.mask);
        EXPECT_EQ(pic.pending(), c.expected) << "served " << int(c.served) << " requested "
                                             << int(c.requested) << " mask " << int(c.mask);
    }
}

}  // namespace
