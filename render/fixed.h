// Integer arithmetic as the 386 does it: 16-bit products that keep their low word, 32-bit
// products that keep their low doubleword, divisions that truncate towards zero.
#pragma once
#include <cstdint>

// Low 16 bits of the signed product (IMUL r16 keeps AX only).
constexpr int16_t mul16(int16_t a, int16_t b) { return int16_t(int32_t(a) * int32_t(b)); }

// Low 32 bits of the signed product of two 32-bit values.
constexpr int32_t mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// Signed 16-bit division truncating towards zero. The one quotient that does not fit
// (-32768 / -1) would fault on the processor; here it wraps.
constexpr int16_t div16(int16_t a, int16_t b) { return int16_t(int32_t(a) / int32_t(b)); }

// Signed 32-bit division truncating towards zero; INT32_MIN / -1 wraps instead of faulting.
constexpr int32_t div32(int32_t a, int32_t b) {
    if (b == -1) return int32_t(0u - uint32_t(a));
    return a / b;
}

// A 32-bit dividend over a 16-bit divisor, taking the low word of the quotient (IDIV r16).
constexpr int16_t div32_16(int32_t a, int16_t b) { return int16_t(div32(a, b)); }
