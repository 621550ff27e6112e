#pragma once
// An unsigned 128-bit integer for the tests' closed forms, built from two 64-bit halves: every
// target has it, where the compiler's own __int128 exists only on 64-bit ones. Arithmetic wraps
// modulo 2¹²⁸, as unsigned arithmetic does; division takes a divisor below 2³².

#include <compare>
#include <cstdint>
#include <ostream>

namespace pyramona {

class TUint128 {
  public:
    constexpr TUint128(std::uint64_t value = 0) : FHigh(0), FLow(value) {}  // NOLINT: implicit
    constexpr TUint128(std::uint64_t high, std::uint64_t low) : FHigh(high), FLow(low) {}

    [[nodiscard]] constexpr std::uint64_t High() const { return FHigh; }
    [[nodiscard]] constexpr std::uint64_t Low() const { return FLow; }
    // The low 64 bits, as the two's-complement pattern of a signed count.
    explicit constexpr operator std::int64_t() const { return static_cast<std::int64_t>(FLow); }

    friend constexpr TUint128 operator+(TUint128 a, TUint128 b) {
        const std::uint64_t low = a.FLow + b.FLow;
        return {a.FHigh + b.FHigh + (low < a.FLow ? 1 : 0), low};
    }
    friend constexpr TUint128 operator-(TUint128 a, TUint128 b) {
        return {a.FHigh - b.FHigh - (a.FLow < b.FLow ? 1 : 0), a.FLow - b.FLow};
    }
    friend constexpr TUint128 operator*(TUint128 a, TUint128 b) {
        const TUint128 low = Product(a.FLow, b.FLow);
        return {low.FHigh + a.FHigh * b.FLow + a.FLow * b.FHigh, low.FLow};
    }
    // Long division by 32-bit digits, from the top.
    friend constexpr TUint128 operator/(TUint128 a, std::uint32_t divisor) {
        const std::uint64_t digits[] = {a.FHigh >> 32, a.FHigh & kDigit, a.FLow >> 32,
                                        a.FLow & kDigit};
        std::uint64_t quotient[4] = {};
        std::uint64_t remainder = 0;
        for (int index = 0; index < 4; ++index) {
            const std::uint64_t current = (remainder << 32) | digits[index];
            quotient[index] = current / divisor;
            remainder = current % divisor;
        }
        return {(quotient[0] << 32) | quotient[1], (quotient[2] << 32) | quotient[3]};
    }
    friend constexpr bool operator==(TUint128, TUint128) = default;
    friend constexpr std::strong_ordering operator<=>(TUint128 a, TUint128 b) {
        return a.FHigh != b.FHigh ? a.FHigh <=> b.FHigh : a.FLow <=> b.FLow;
    }
    TUint128& operator+=(TUint128 other) { return *this = *this + other; }
    TUint128& operator-=(TUint128 other) { return *this = *this - other; }

    // For a failure's message: the halves in hexadecimal.
    friend std::ostream& operator<<(std::ostream& out, TUint128 value) {
        const auto flags = out.flags();
        out << "0x" << std::hex << value.FHigh << '_' << value.FLow;
        out.flags(flags);
        return out;
    }

  private:
    static constexpr std::uint64_t kDigit = 0xFFFF'FFFF;

    // a · b in full, from four products of 32-bit halves.
    static constexpr TUint128 Product(std::uint64_t a, std::uint64_t b) {
        const std::uint64_t lowLow = (a & kDigit) * (b & kDigit);
        const std::uint64_t highLow = (a >> 32) * (b & kDigit);
        const std::uint64_t lowHigh = (a & kDigit) * (b >> 32);
        const std::uint64_t highHigh = (a >> 32) * (b >> 32);
        const std::uint64_t middle = (lowLow >> 32) + (highLow & kDigit) + (lowHigh & kDigit);
        return {highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32),
                (middle << 32) | (lowLow & kDigit)};
    }

    std::uint64_t FHigh;
    std::uint64_t FLow;
};

}  // namespace pyramona
