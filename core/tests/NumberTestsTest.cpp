/*
 * Checks IsSquarePyramidal, IsTetrahedral and TriangularNumber against known values, and the first
 * two also against closed forms. The closed forms yield the partial sums, and the tests expect
 * those sums to pass and the values between them to fail, from small candidates up to the top of
 * the 64-bit range.
 */
#include "NumberTests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

#include "Count.h"
#include "Uint128.h"

namespace pyramona {
namespace {

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// Closed forms for m ≥ 0, computed at 128 bits, independent of the accumulation under test.
TUint128 SquarePyramidal(TUint128 m) {
    // For m = 3 this is 3 · 4 · 7 / 6 = 14 = 1 + 4 + 9. The product is six times the sum, so it
    // can outgrow 64 bits where the sum itself still fits.
    return m * (m + 1) * (m + m + 1) / 6;
}
TUint128 Tetrahedral(TUint128 m) {
    // For m = 3 this is 3 · 4 · 5 / 6 = 10 = 1 + 3 + 6.
    return m * (m + 1) * (m + 2) / 6;
}

TEST(NumberTests, BelowOneHundredExactlyTheKnownValuesPass) {
    const std::set<std::int64_t> squarePyramidal{1, 5, 14, 30, 55, 91};
    const std::set<std::int64_t> tetrahedral{1, 4, 10, 20, 35, 56, 84};
    for (std::int64_t candidate = -100; candidate < 100; ++candidate) {
        EXPECT_EQ(IsSquarePyramidal(candidate), squarePyramidal.contains(candidate))
            << "candidate " << candidate;
        EXPECT_EQ(IsTetrahedral(candidate), tetrahedral.contains(candidate))
            << "candidate " << candidate;
    }
}

TEST(NumberTests, NoCandidateBelowNegativeLimitsPasses) {
    for (const std::int64_t candidate : {kInt64Min, kInt64Min + 1, std::int64_t{-1'000'000}}) {
        EXPECT_FALSE(IsSquarePyramidal(candidate)) << "candidate " << candidate;
        EXPECT_FALSE(IsTetrahedral(candidate)) << "candidate " << candidate;
    }
}

// An index below 1 gives 0. For 2³² the sum would be 2³¹ · (2³² + 1) = 2⁶³ + 2³¹, just past
// kInt64Max, while 2³² - 1 gives 2⁶³ - 2³¹, which still fits.
TEST(NumberTests, TriangularNumber) {
    const struct {
        std::int64_t n;
        std::int64_t expected;
    } cases[] = {
        {kInt64Min, 0},
        {-5, 0},
        {0, 0},
        {1, 1},
        {7, 28},
        {100'000, 5'000'050'000},
        // Past the largest index whose sum fits, the result saturates.
        {4'294'967'296, kInt64Max},
        {kInt64Max, kInt64Max},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TriangularNumber(c.n), c.expected) << "n " << c.n;
    }
}

TEST(NumberTests, SquarePyramidalAgreesWithClosedFormOverARange) {
    std::int64_t m = 1;
    for (std::int64_t candidate = 1; candidate <= 3'000'000; ++candidate) {
        // Keeps m at the first index whose sum reaches the candidate. One step is enough, as the
        // candidate grows by 1 and the sums by more: at 6 the sum for m = 2, which is 5, falls
        // short, and m = 3 with 14 then serves up to candidate 14.
        if (SquarePyramidal(m) < TUint128(candidate)) {
            ++m;
        }
        ASSERT_EQ(IsSquarePyramidal(candidate), SquarePyramidal(m) == TUint128(candidate))
            << "candidate " << candidate;
    }
}

TEST(NumberTests, TetrahedralAgreesWithClosedFormOverARange) {
    std::int64_t m = 1;
    for (std::int64_t candidate = 1; candidate <= 30'000; ++candidate) {
        if (Tetrahedral(m) < TUint128(candidate)) {
            ++m;
        }
        ASSERT_EQ(IsTetrahedral(candidate), Tetrahedral(m) == TUint128(candidate))
            << "candidate " << candidate;
    }
}

// Each partial sum passes and its neighbours fail, for indices where a square formed at
// 32 bits would wrap (46341² > INT32_MAX) and further up.
TEST(NumberTests, PartialSumsAndTheirNeighboursAtLargeIndices) {
    for (const std::uint64_t m : {46'339, 46'340, 46'341, 46'342, 1'000'000}) {
        const auto sum = static_cast<std::int64_t>(SquarePyramidal(m));
        EXPECT_TRUE(IsSquarePyramidal(sum)) << "index " << m;
        EXPECT_FALSE(IsSquarePyramidal(sum - 1)) << "index " << m;
        EXPECT_FALSE(IsSquarePyramidal(sum + 1)) << "index " << m;
    }
    for (const std::uint64_t m : {2'000, 9'999}) {
        const auto sum = static_cast<std::int64_t>(Tetrahedral(m));
        EXPECT_TRUE(IsTetrahedral(sum)) << "index " << m;
        EXPECT_FALSE(IsTetrahedral(sum - 1)) << "index " << m;
        EXPECT_FALSE(IsTetrahedral(sum + 1)) << "index " << m;
    }
}

// The largest index whose partial sum fits in 64 bits.
template <typename Sum>
TUint128 LargestFittingIndex(Sum sum) {
    TUint128 m = 1;
    // Looks one index ahead, so the result m has sum(m) within the range and sum(m + 1) beyond it.
    // The sum must be 128 bits wide for the one that no longer fits to compare as larger; for the
    // squares the loop ends at 3,024,616.
    while (sum(m + 1) <= TUint128(kInt64Max)) {
        m += 1;
    }
    return m;
}

TEST(NumberTests, CandidatesAboveTheLastFittingPartialSumFail) {
    const TUint128 lastSquare = SquarePyramidal(LargestFittingIndex(SquarePyramidal));
    EXPECT_TRUE(IsSquarePyramidal(static_cast<std::int64_t>(lastSquare)));
    const TUint128 lastTetrahedral = Tetrahedral(LargestFittingIndex(Tetrahedral));
    const TUint128 largest(kInt64Max);
    for (const TUint128 candidate :
         {lastSquare + 1, lastTetrahedral + 1, (lastSquare + largest) / 2, largest - 1, largest}) {
        const auto value = static_cast<std::int64_t>(candidate);
        EXPECT_FALSE(IsSquarePyramidal(value)) << "candidate " << value;
        // Above the last fitting tetrahedral number no 64-bit value can pass. Below it that
        // argument does not hold, so such a candidate is only put to the square pyramidal test.
        if (candidate > lastTetrahedral) {
            EXPECT_FALSE(IsTetrahedral(value)) << "candidate " << value;
        }
    }
}

}  // namespace
}  // namespace pyramona
