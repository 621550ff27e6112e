#pragma once
// The largest square pyramidal and tetrahedral numbers that fit in a signed 64-bit integer,
// worked out at compile time from the closed forms. Above them no partial sum fits in 64
// bits, so accumulating towards such a candidate would overflow before it could land on it.

#include <cstdint>

#include "Count.h"

namespace pyramona::figurate_bounds {

// m(m+1)/2 · factor / 3, exactly, for m and results that fit in 64 unsigned bits. One of
// the two factors is always divisible by 3, so dividing it first keeps the product small.
constexpr std::uint64_t HalfProductThird(std::uint64_t m, std::uint64_t factor) {
    const std::uint64_t half = m * (m + 1) / 2;
    return half % 3 == 0 ? half / 3 * factor : half * (factor / 3);
}

// 1² + … + m² and T(1) + … + T(m) in closed form, for m up to about 4·10⁶.
constexpr std::uint64_t SquarePyramidalSum(std::uint64_t m) {
    return HalfProductThird(m, 2 * m + 1);
}
constexpr std::uint64_t TetrahedralSum(std::uint64_t m) {
    return HalfProductThird(m, m + 2);
}

// The largest value of `sum(m)` that does not exceed INT64_MAX, with `sum` increasing and
// sum(high) already above it.
template <typename Sum>
constexpr std::int64_t LargestSumInRange(Sum sum, std::uint64_t high) {
    std::uint64_t low = 1;
    while (high - low > 1) {
        const std::uint64_t middle = low + (high - low) / 2;
        (sum(middle) <= static_cast<std::uint64_t>(kInt64Max) ? low : high) = middle;
    }
    return static_cast<std::int64_t>(sum(low));
}

}  // namespace pyramona::figurate_bounds

namespace pyramona {

inline constexpr std::int64_t kLargestSquarePyramidal =
    figurate_bounds::LargestSumInRange(figurate_bounds::SquarePyramidalSum, 3'100'000);
inline constexpr std::int64_t kLargestTetrahedral =
    figurate_bounds::LargestSumInRange(figurate_bounds::TetrahedralSum, 4'000'000);
// The sums for m = 3'024'616 and m = 3'810'777: the next ones no longer fit.
static_assert(kLargestSquarePyramidal == 9'223'371'388'520'336'796);
static_assert(kLargestTetrahedral == 9'223'371'416'043'870'029);

}  // namespace pyramona
