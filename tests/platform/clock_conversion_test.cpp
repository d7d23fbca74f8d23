/*
 * Checks the conversions between picoseconds and clock counts against 128-bit arithmetic, where
 * these products cannot overflow. The exact_ helpers give the reference quotients, and the first
 * two tests run long series and edge values through both. The last test ties the two directions
 * together: a tick turned into its time and back must be the same tick.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"
#include "platform/pit.h"
#include "platform/scaled.h"

namespace {

using platform::kPicosPerSecond;
using platform::Machine;
using platform::Picos;
using platform::Pit;

constexpr int64_t kRate = Machine::kAudioRate;

int64_t exact_ticks(Picos t) { return int64_t((__int128)t * Pit::kInputHz / kPicosPerSecond); }
// Adding the divisor less one rounds a positive quotient up. At 1193182 Hz, tick 1 lies at about
// 838095.1 ps and so gets 838096; rounding down would give a moment that still counts 0.
Picos exact_tick_time(int64_t tick) {
    return Picos(((__int128)tick * kPicosPerSecond + Pit::kInputHz - 1) / Pit::kInputHz);
}
int64_t exact_frames(Picos t) { return int64_t((__int128)t * kRate / kPicosPerSecond); }
Picos exact_frame_time(int64_t n) { return Picos((__int128)n * kPicosPerSecond / kRate); }

// Moments over the whole show and a long session, dense enough to cross many remainders, then
// the edges: zero, a second and its neighbours, the ends of 64-bit range.
std::vector<Picos> moments() {
    std::vector<Picos> t;
    for (int64_t i = 0; i < 200'000; ++i) t.push_back(i * 1'000'000'007 + i % 977);
    for (int64_t i = 0; i < 2'000; ++i) t.push_back(i * 4'398'046'511'093);  // to ~2.4 hours
    for (Picos edge : {Picos(0), Picos(1), kPicosPerSecond - 1, kPicosPerSecond,
                       kPicosPerSecond + 1, 130 * kPicosPerSecond, INT64_MAX / 1193182,
                       INT64_MAX / 1193182 + 1, INT64_MAX - 1, INT64_MAX})
        t.push_back(edge);
    return t;
}

TEST(ClockConversion, PicosecondsToCountsMatchTheExactQuotients) {
    for (Picos t : moments()) {
        ASSERT_EQ(Pit::ticks_at(t), exact_ticks(t)) << t;
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments.
        ASSERT_EQ((platform::scaled<kRate, kPicosPerSecond>(t)), exact_frames(t)) << t;
        ASSERT_EQ(Pit::ticks_at(-t), exact_ticks(-t)) << -t;
    }
}

TEST(ClockConversion, CountsToPicosecondsMatchTheExactQuotients) {
    // Dividing first keeps the constant itself in range: it is the tick count of the whole seconds
    // whose picoseconds fit in 64 bits.
    constexpr int64_t kTickFits = INT64_MAX / kPicosPerSecond * Pit::kInputHz;
    std::vector<int64_t> counts;
    for (int64_t i = 0; i < 200'000; ++i) counts.push_back(i * 1'193 + i % 7);  // ~200 s of ticks
    for (int64_t i = 0; i < 2'000; ++i) counts.push_back(i * 5'497'558'139);
    for (int64_t edge : {int64_t(0), int64_t(1), Pit::kInputHz - 1, Pit::kInputHz, kTickFits - 1,
                         kTickFits, kTickFits + 1, int64_t(-1), -Pit::kInputHz})
        counts.push_back(edge);
    for (int64_t n : counts) {
        ASSERT_EQ(Pit::time_of_tick(n), exact_tick_time(n)) << n;
        // Beyond this bound the frame time could leave 64-bit range, so larger counts get the tick
        // check alone, as do negative ones.
        if (n >= 0 && n <= INT64_MAX / kPicosPerSecond * kRate) {
            ASSERT_EQ((platform::scaled<kPicosPerSecond, kRate>(n)), exact_frame_time(n)) << n;
        }
    }
}

// A tick's time is the first picosecond that counts it.
TEST(ClockConversion, TickTimesAreTheFirstMomentsOfTheirTicks) {
    for (int64_t tick : {int64_t(1), int64_t(65536), int64_t(146'700'000), int64_t(1) << 40}) {
        const Picos t = Pit::time_of_tick(tick);
        EXPECT_EQ(Pit::ticks_at(t), tick);
        EXPECT_EQ(Pit::ticks_at(t - 1), tick - 1);
    }
}

}  // namespace
