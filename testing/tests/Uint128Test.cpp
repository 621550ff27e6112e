/*
 * Checks the 128-bit integer in two ways: fixed cases with known halves, aimed at carries, borrows
 * and wrapping, and, where the compiler has such a type itself, pseudo-random operands worked out
 * in both.
 */
#include "Uint128.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pyramona {
namespace {

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

TEST(Uint128, ArithmeticAcrossTheHalves) {
    // Expected values read {high, low}. (1, 5) / 2 is (2⁶⁴ + 5) / 2 = 2⁶³ + 2, the remainder 1
    // dropped; the last case's product passes 2⁶⁴ before the division brings it back into the low
    // half.
    const struct {
        const char* what;
        TUint128 result;
        TUint128 expected;
    } cases[] = {
        {"carry into the high half", TUint128(kAllOnes) + 1, {1, 0}},
        {"borrow from the high half", TUint128(1, 0) - 1, {0, kAllOnes}},
        {"(2⁶⁴ − 1)²", TUint128(kAllOnes) * kAllOnes, {kAllOnes - 1, 1}},
        {"high half times low", TUint128(3, 5) * 7, {21, 35}},
        {"wraps modulo 2¹²⁸", TUint128(kAllOnes, kAllOnes) + 2, {0, 1}},
        {"division across the halves", TUint128(6, 0) / 6, {1, 0}},
        {"division with a remainder", TUint128(1, 5) / 2, {0, (std::uint64_t{1} << 63) + 2}},
        {"closed form 3024616·3024617·6049233/6",
         TUint128(3'024'616) * 3'024'617 * 6'049'233 / 6,
         {0, 9'223'371'388'520'336'796}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what;
    }
    // The high half decides the order, even against a low half of all ones.
    EXPECT_LT(TUint128(0, kAllOnes), TUint128(1, 0));
    EXPECT_GT(TUint128(1, 0), TUint128(0, kAllOnes));
}

#if defined(__SIZEOF_INT128__)
// Where the compiler has its own 128-bit type, both agree on values spread over the range.
TEST(Uint128, AgreesWithTheCompilersOwn) {
    __extension__ using Native = unsigned __int128;
    const auto native = [](TUint128 value) { return (Native{value.High()} << 64) | value.Low(); };
    // Fixed, so that a failure can be repeated, and not zero, which the shifts and xors below
    // would never leave.
    std::uint64_t seed = 0x9E37'79B9'7F4A'7C15;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int round = 0; round < 10'000; ++round) {
        // The shift varies the high half's width, from 64 bits down to one at round 63.
        const TUint128 a(next() >> (round % 64), next());
        const TUint128 b(next() >> (round % 64), next());
        // The set lowest bit survives the cast, so the divisor is never zero.
        const auto divisor = static_cast<std::uint32_t>(next() | 1);
        ASSERT_EQ(native(a + b), native(a) + native(b)) << a << " + " << b;
        ASSERT_EQ(native(a - b), native(a) - native(b)) << a << " - " << b;
        ASSERT_EQ(native(a * b), native(a) * native(b)) << a << " * " << b;
        ASSERT_EQ(native(a / divisor), native(a) / divisor) << a << " / " << divisor;
        ASSERT_EQ(a < b, native(a) < native(b)) << a << " < " << b;
    }
}
#endif

}  // namespace
}  // namespace pyramona
