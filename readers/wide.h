// Unsigned 128-bit arithmetic for the products of positions and time scales that pass 64 bits:
// the compiler's own type where it has one, and on 32-bit targets (the Windows build) a pair of
// 64-bit halves doing the same operations. Both wrap modulo 2^128, as unsigned types do.
#pragma once

#include <cstdint>
#include <type_traits>

class wide_pair {
  public:
    constexpr wide_pair(uint64_t value = 0) : high_(0), low_(value) {}

    template <typename T>
    requires std::is_integral_v<T>
    constexpr explicit operator T() const { return static_cast<T>(low_); }

    friend constexpr wide_pair operator+(wide_pair a, wide_pair b) {
        uint64_t low = a.low_ + b.low_;
        return {a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low};
    }
    friend constexpr wide_pair operator-(wide_pair a, wide_pair b) {
        return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_};
    }
    friend constexpr wide_pair operator*(wide_pair a, wide_pair b) {
        // The low halves' full product from 32-bit pieces, the cross terms' low halves above it.
        uint64_t a0 = a.low_ & 0xffffffffu, a1 = a.low_ >> 32;
        uint64_t b0 = b.low_ & 0xffffffffu, b1 = b.low_ >> 32;
        uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
        uint64_t low = (middle << 32) | (p00 & 0xffffffffu);
        uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
        return {high + a.high_ * b.low_ + a.low_ * b.high_, low};
    }
    // Division by zero is the caller's fault, as for the built-in types.
    friend constexpr wide_pair operator/(wide_pair a, wide_pair b) { return divide(a, b, nullptr); }
    friend constexpr wide_pair operator%(wide_pair a, wide_pair b) {
        wide_pair rest;
        divide(a, b, &rest);
        return rest;
    }
    friend constexpr bool operator==(wide_pair a, wide_pair b) = default;
    friend constexpr bool operator<(wide_pair a, wide_pair b) {
        return a.high_ != b.high_ ? a.high_ < b.high_ : a.low_ < b.low_;
    }
    friend constexpr bool operator>(wide_pair a, wide_pair b) { return b < a; }
    friend constexpr bool operator<=(wide_pair a, wide_pair b) { return !(b < a); }
    friend constexpr bool operator>=(wide_pair a, wide_pair b) { return !(a < b); }

    constexpr wide_pair& operator+=(wide_pair b) { return *this = *this + b; }
    constexpr wide_pair& operator*=(wide_pair b) { return *this = *this * b; }
    constexpr wide_pair& operator/=(wide_pair b) { return *this = *this / b; }

  private:
    constexpr wide_pair(uint64_t high, uint64_t low) : high_(high), low_(low) {}

    // Long division a bit at a time: a few hundred steps, for numbers a decode computes a
    // handful of times per line change at most.
    static constexpr wide_pair divide(wide_pair a, wide_pair b, wide_pair* rest) {
        if (a.high_ == 0 && b.high_ == 0) {
            if (rest != nullptr)
                *rest = wide_pair(a.low_ % b.low_);
            return wide_pair(a.low_ / b.low_);
        }
        wide_pair quotient;
        wide_pair remainder;
        for (int bit = 127; bit >= 0; --bit) {
            remainder = {(remainder.high_ << 1) | (remainder.low_ >> 63), remainder.low_ << 1};
            uint64_t next = bit >= 64 ? (a.high_ >> (bit - 64)) & 1 : (a.low_ >> bit) & 1;
            remainder.low_ |= next;
            if (remainder >= b) {
                remainder = remainder - b;
                if (bit >= 64)
                    quotient.high_ |= uint64_t{1} << (bit - 64);
                else
                    quotient.low_ |= uint64_t{1} << bit;
            }
        }
        if (rest != nullptr)
            *rest = remainder;
        return quotient;
    }

    uint64_t high_;
    uint64_t low_;
};

// Signed 128-bit arithmetic on a pair, in two's complement: addition, subtraction and
// multiplication are the unsigned ones; comparison, division and remainder (truncated towards
// zero, as for the built-in types) go by sign and magnitude.
class wide_signed {
  public:
    template <typename T>
    requires std::is_integral_v<T>
    constexpr wide_signed(T value) : bits_(from(value)) {}
    constexpr wide_signed() : bits_(0) {}

    template <typename T>
    requires std::is_integral_v<T>
    constexpr explicit operator T() const { return static_cast<T>(static_cast<uint64_t>(bits_)); }

    friend constexpr wide_signed operator+(wide_signed a, wide_signed b) {
        return wide_signed(a.bits_ + b.bits_);
    }
    friend constexpr wide_signed operator-(wide_signed a, wide_signed b) {
        return wide_signed(a.bits_ - b.bits_);
    }
    friend constexpr wide_signed operator-(wide_signed a) {
        return wide_signed(wide_pair(0) - a.bits_);
    }
    friend constexpr wide_signed operator*(wide_signed a, wide_signed b) {
        return wide_signed(a.bits_ * b.bits_);
    }
    friend constexpr wide_signed operator/(wide_signed a, wide_signed b) {
        wide_signed quotient(a.magnitude() / b.magnitude());
        return a.negative() != b.negative() ? -quotient : quotient;
    }
    friend constexpr wide_signed operator%(wide_signed a, wide_signed b) {
        wide_signed rest(a.magnitude() % b.magnitude());
        return a.negative() ? -rest : rest;
    }
    friend constexpr bool operator==(wide_signed a, wide_signed b) { return a.bits_ == b.bits_; }
    friend constexpr bool operator<(wide_signed a, wide_signed b) {
        if (a.negative() != b.negative())
            return a.negative();
        return a.bits_ < b.bits_;
    }
    friend constexpr bool operator>(wide_signed a, wide_signed b) { return b < a; }
    friend constexpr bool operator<=(wide_signed a, wide_signed b) { return !(b < a); }
    friend constexpr bool operator>=(wide_signed a, wide_signed b) { return !(a < b); }

    constexpr wide_signed& operator+=(wide_signed b) { return *this = *this + b; }
    constexpr wide_signed& operator-=(wide_signed b) { return *this = *this - b; }
    constexpr wide_signed& operator*=(wide_signed b) { return *this = *this * b; }
    constexpr wide_signed& operator/=(wide_signed b) { return *this = *this / b; }

  private:
    constexpr explicit wide_signed(wide_pair bits) : bits_(bits) {}

    template <typename T> static constexpr wide_pair from(T value) {
        if constexpr (std::is_signed_v<T>) {
            if (value < 0)
                return wide_pair(0) - wide_pair(static_cast<uint64_t>(-(value + 1))) - wide_pair(1);
        }
        return wide_pair(static_cast<uint64_t>(value));
    }
    // The sign bit, 2^127.
    constexpr bool negative() const {
        return bits_ >= wide_pair(uint64_t{1} << 63) * wide_pair(uint64_t{1} << 32) *
                            wide_pair(uint64_t{1} << 32);
    }
    constexpr wide_pair magnitude() const { return negative() ? wide_pair(0) - bits_ : bits_; }

    wide_pair bits_;
};

#ifdef __SIZEOF_INT128__
using wide = unsigned __int128;
using wide_int = __int128;
#else
using wide = wide_pair;
using wide_int = wide_signed;
#endif
