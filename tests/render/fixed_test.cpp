#include <gtest/gtest.h>

#include <cstdint>

#include "render/fixed.h"

namespace {

// Quotients truncate towards zero; the ones that do not fit wrap where the processor would
// fault.
TEST(FixedPoint, DivisionsTruncateAndWrapWhereTheProcessorWouldFault) {
    EXPECT_EQ(div16(-7, 2), -3);
    EXPECT_EQ(div16(-32768, -1), -32768);
    EXPECT_EQ(div32(-7, 2), -3);
    EXPECT_EQ(div32(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(div32(5, -1), -5);
    EXPECT_EQ(div32_16(70000, 2), int16_t(35000));
}

}  // namespace
