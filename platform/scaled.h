// Exact conversions between the machine's picoseconds and the counts of its clocks (timer
// ticks, audio frames): the quotients the 128-bit products give, on 64-bit steps. With
// t = qD + r, tN / D = qN + rN / D, and rN fits 64 bits whenever N * D does.
#pragma once
#include <cstdint>

namespace platform {

// t * N / D, truncated toward zero, for every t whose quotient fits 64 bits.
template <int64_t N, int64_t D>
constexpr int64_t scaled(int64_t t) {
    static_assert(N > 0 && D > 0 && N <= INT64_MAX / D);
    return t / D * N + t % D * N / D;
}

// (t * N + D - 1) / D, as the 128-bit sum gives it: for 0 <= t up to where the quotient still
// fits 64 bits, the ceiling of t * N / D in 64-bit steps.
template <int64_t N, int64_t D>
constexpr int64_t scaled_up(int64_t t) {
    static_assert(N > 0 && D > 0 && N + 1 <= INT64_MAX / D);
    constexpr int64_t kFits = INT64_MAX / N * D;
    if (t < 0 || t > kFits) return int64_t(((__int128)t * N + D - 1) / D);
    return t / D * N + (t % D * N + D - 1) / D;
}

}  // namespace platform
