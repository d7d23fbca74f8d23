/*
 * Builds the sine, cosine and square root tables and compares them with known values, including
 * the signs in each half circle and the rounding at the edges.
 */
#include <gtest/gtest.h>

#include "core/tables.h"
#include "tests/support/test_machine.h"

namespace {

TEST(Tables, SinesCosinesAndRoots) {
    test::TestMachine tm;
    build_sqrt_table();
    build_sine_table();
    build_sine_table_127();
    // Entries past 360 repeat the curve, 390 matching 30 and 450 matching 90.
    const std::pair<int, int> sines[] = {{0, 0},        {30, 16382},   {90, 32766}, {180, 0},
                                         {210, -16382}, {270, -32766}, {360, 0},    {390, 16382},
                                         {450, 32766},  {1, 571},      {91, 32761}, {269, -32761}};
    for (auto [deg, v] : sines) EXPECT_EQ(sine_table[deg], v) << deg;
    const std::pair<int, int> cosines[] = {{0, 32766}, {90, 0}, {180, -32766}, {360, 32766}};
    for (auto [deg, v] : cosines) EXPECT_EQ(cosine_table[deg], v) << deg;
    // Fractions are dropped toward zero: 127 times sin 30 is 63.5 and is stored as 63.
    const std::pair<int, int> small[] = {{1, 2}, {30, 63}, {90, 127}, {270, -127}, {181, -2}};
    for (auto [deg, v] : small) EXPECT_EQ(sine_table_127[deg], v) << deg;
    EXPECT_EQ(cosine_table_127[0], 127);
    for (int n = 0; n < 4096; ++n) {
        const int r = sqrt_table[n];
        // Defines the rounded-down root without calling a floating-point function.
        EXPECT_TRUE(r * r <= n && (r + 1) * (r + 1) > n) << n;
    }
    EXPECT_EQ(sqrt_table[4095], 63);
    EXPECT_EQ(sqrt_table[3969], 63);
    EXPECT_EQ(sqrt_table[3968], 62);
}

}  // namespace
