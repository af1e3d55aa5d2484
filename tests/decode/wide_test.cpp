// The 32-bit targets' 128-bit arithmetic (readers/wide.h's wide_pair) against the compiler's own
// 128-bit type, on the edges of its halves and on pseudo-random operands of every size.
#include "readers/wide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

using native = unsigned __int128;

native native_of(uint64_t high, uint64_t low) {
    // The high half is widened before the shift, since shifting a 64-bit value by 64 bits is
    // undefined.
    return (native{high} << 64) | low;
}

// The halves of a pair, read back through its own operations.
native native_of(wide_pair value) {
    // A uint64_t cannot hold 2^64, so the divisor is built as 2^32 times 2^32. The quotient is
    // below 2^64 and fits the cast. The checks that read a pair back this way therefore lean on
    // the pair's division and multiplication too.
    wide_pair high = value / (wide_pair(uint64_t{1} << 32) * wide_pair(uint64_t{1} << 32));
    return native_of(static_cast<uint64_t>(high), static_cast<uint64_t>(value));
}

// Gives high * 2^64 + low by the pair's own operators: halves 1 and 5 give 2^64 + 5. The result
// stays below 2^128, so nothing wraps here.
wide_pair pair_of(uint64_t high, uint64_t low) {
    wide_pair two64 = wide_pair(uint64_t{1} << 32) * wide_pair(uint64_t{1} << 32);
    return wide_pair(high) * two64 + wide_pair(low);
}

TEST(WidePair, MatchesTheNativeType) {
    const uint64_t edges[] = {0,
                              1,
                              2,
                              3,
                              999999999,
                              1000000000,
                              0xffffffffu,
                              0x100000000u,
                              0x7fffffffffffffffu,
                              0x8000000000000000u,
                              UINT64_MAX - 1,
                              UINT64_MAX};
    // A fixed seed gives the same operands on each run, so a failure can be repeated.
    std::mt19937_64 random(24);
    std::vector<std::pair<uint64_t, uint64_t>> operands;
    // Three high halves with twelve low ones make 36 operands; the loop below adds 150.
    for (uint64_t high : {uint64_t{0}, uint64_t{1}, UINT64_MAX})
        for (uint64_t low : edges)
            operands.push_back({high, low});
    for (int i = 0; i < 150; ++i) {
        // Operands of every width: the shift makes small ones as likely as large ones.
        int bits = 1 + static_cast<int>(random() % 128);
        // With bits = 70 the shift is 58, which leaves 6 bits in the high half above a full low
        // half. Up to 64 bits the high half is 0.
        uint64_t high = bits > 64 ? random() >> (128 - bits) : 0;
        // The test on bits keeps the shift count from going negative, which would be undefined.
        uint64_t low = bits >= 64 ? random() : random() >> (64 - bits);
        operands.push_back({high, low});
    }
    for (const auto& [ah, al] : operands) {
        for (const auto& [bh, bl] : operands) {
            native a = native_of(ah, al), b = native_of(bh, bl);
            wide_pair x = pair_of(ah, al), y = pair_of(bh, bl);
            ASSERT_EQ(native_of(x + y), a + b);
            // Both sides wrap modulo 2^128 where a < b: 0 - 1 must give all ones.
            ASSERT_EQ(native_of(x - y), a - b);
            ASSERT_EQ(native_of(x * y), a * b);
            ASSERT_EQ(x < y, a < b);
            ASSERT_EQ(x == y, a == b);
            // Zero is among the operands, and native division by it is undefined.
            if (b != 0) {
                ASSERT_EQ(native_of(x / y), a / b)
                    << "operands " << ah << ":" << al << " and " << bh << ":" << bl;
                ASSERT_EQ(native_of(x % y), a % b);
            }
        }
    }
}

// The signed pair against the compiler's signed type, on values around 0, the halves' edges and
// both ends.
TEST(WideSigned, MatchesTheNativeType) {
    using signed_native = __int128;
    std::vector<signed_native> values;
    const int64_t small[] = {0, 1, -1, 2, -2, 7, -7, 1000000000, -1000000000, INT64_MAX, INT64_MIN};
    for (int64_t v : small)
        values.push_back(v);
    values.push_back(static_cast<signed_native>(UINT64_MAX));
    values.push_back(-static_cast<signed_native>(UINT64_MAX));
    values.push_back(static_cast<signed_native>(1000000000000000000) * 1000000000000000000);
    values.push_back(-static_cast<signed_native>(1000000000000000000) * 1000000000000000000);
    std::mt19937_64 random(26);
    for (int i = 0; i < 60; ++i) {
        int bits = 1 + static_cast<int>(random() % 126);
        // At most 126 bits are kept, so the sum of two values stays inside the signed 128-bit
        // range; a native overflow in a + b below would be undefined.
        native magnitude = (native_of(random(), random())) >> (128 - bits);
        signed_native v = static_cast<signed_native>(magnitude);
        values.push_back(i % 2 == 0 ? v : -v);
    }
    // Builds the magnitude from its two halves, then negates it for a negative v. The lowest
    // 128-bit value must not be passed, as -v would overflow; no value or result given here
    // reaches it.
    auto make = [](signed_native v) {
        bool negative = v < 0;
        native m = negative ? static_cast<native>(-v) : static_cast<native>(v);
        wide_signed x = wide_signed(static_cast<uint64_t>(m >> 64)) *
                            wide_signed(uint64_t{1} << 32) * wide_signed(uint64_t{1} << 32) +
                        wide_signed(static_cast<uint64_t>(m));
        return negative ? -x : x;
    };
    for (signed_native a : values) {
        for (signed_native b : values) {
            wide_signed x = make(a), y = make(b);
            ASSERT_EQ(x < y, a < b);
            ASSERT_EQ(x == y, a == b);
            ASSERT_EQ(make(a + b) == x + y, true);
            // The product's low half, wrapped as unsigned types do (a signed overflow is
            // undefined).
            ASSERT_EQ(static_cast<uint64_t>(x * y),
                      static_cast<uint64_t>(static_cast<native>(a) * static_cast<native>(b)));
            if (b != 0) {
                // Native division truncates toward zero and the remainder takes the dividend's
                // sign, so -7 by 2 must give -3 and -1.
                ASSERT_EQ(make(a / b) == x / y, true);
                ASSERT_EQ(make(a % b) == x % y, true);
            }
        }
        // For a negative a, make(a) is already a negation, so this checks that negating twice
        // gives the magnitude back.
        ASSERT_EQ(make(-a) == -make(a), true);
    }
}

} // namespace
