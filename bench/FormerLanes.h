#pragma once
// The vector paths' former shape, kept for the benchmark alone, to be measured side by side with
// the paths as they are: a check (every vector's lanes put together) every few steps from the
// first term on, the block in which the sum reached the candidate added again by closer
// checks, then a vector of consecutive terms at a time, then one at a time. It forms its terms
// as the paths do (SquarePyramidalLanes.h) and, like them, has internal linkage only.

#include <array>
#include <cstdint>
#include <utility>

#include "FigurateBounds.h"
#include "SquarePyramidalLanes.h"

namespace pyramona {
namespace {
namespace former {

// How a path spreads its terms: over kVectors vectors, whose lane sums are put together every
// kStepsPerCheck steps; the block of terms in which the partial sum reaches the candidate is
// then added again with a check every kStepsPerRecheck steps (no more often than that, where
// the two are equal). Far checks cost less time between them; close ones, less added again.
struct TLaneTuning {
    int FVectors;
    int FStepsPerCheck;
    int FStepsPerRecheck;
    constexpr bool operator==(const TLaneTuning&) const = default;
};

// From about 10¹⁰ on a count takes over 3,100 terms: there a path may take a tuning with its
// checks further apart, which below costs more in terms added again than it saves.
inline constexpr std::int64_t kFarChecksFrom = 10'000'000'000;

// From `sum`, the partial sum of the terms below `first`, adds the terms from `first` on in
// blocks of kSteps steps of kVectors · (lanes per Vector) consecutive terms, each lane every
// step-th term, formed by Terms<Vector, step>. Stops at the first block whose end reaches or
// passes `target`, and leaves `sum` and `first` at that block's start. `sum` < `target`.
template <typename Vector, template <typename, std::uint64_t> class Terms, int kVectors, int kSteps>
__attribute__((always_inline)) inline void FindTheBlockThatReaches(std::uint64_t target,
                                                                   std::uint64_t& sum,
                                                                   std::uint64_t& first) {
    constexpr int kLanes = kLanesOf<Vector>;
    constexpr std::uint64_t kStep = kLanes * kVectors;
    using TTerms = Terms<Vector, kStep>;

    Vector sums[kVectors] = {};
    // Vector v starts at the terms first + v·kLanes … first + v·kLanes + kLanes - 1.
    auto terms = [first]<int... kVector>(std::integer_sequence<int, kVector...>) {
        return std::array<TTerms, kVectors>{
            TTerms(first + kVector * kLanes + kLaneOffsets<Vector>)...};
    }
    (std::make_integer_sequence<int, kVectors>{});
    const std::uint64_t start = sum;
    for (;;) {
        // Unrolled, so that every sum and term stays in a register of its own.
#pragma GCC unroll 16
        for (int step = 0; step < kSteps; ++step) {
#pragma GCC unroll 16
            for (int vector = 0; vector < kVectors; ++vector) {
                terms[vector].AddTo(sums[vector]);
            }
        }
        Vector lanes = sums[0];
#pragma GCC unroll 16
        for (int vector = 1; vector < kVectors; ++vector) {
            lanes += sums[vector];
        }
        const std::uint64_t reached = start + SumOfLanes(lanes);
        if (reached >= target) {
            return;
        }
        sum = reached;
        first += kStep * kSteps;
    }
}

// IsSquarePyramidal's answer for `candidate`, with the terms 1², 2², 3², … spread over lanes as
// kTuning says. The partial sum is found at each check; once a block's end reaches or passes
// the candidate, its terms are added once more from the sum at its start: by rechecks, then a
// Vector of consecutive terms at a time while their total stays below the candidate, then one
// at a time, so the answer comes from the first partial sum that reaches or passes the
// candidate, exactly as in the one-by-one loop. The additions are exact: the sums stop at most
// one block's terms (under 10¹⁶) past the largest candidate, far inside 64 unsigned bits, so
// their grouping changes no partial sum; every k stays below 3.1 · 10⁶.
template <typename Vector, template <typename, std::uint64_t> class Terms, TLaneTuning kTuning>
bool IsSquarePyramidalWithTuning(std::int64_t candidate) {
    if (candidate < 1 || candidate > kLargestSquarePyramidal) {
        return false;
    }
    constexpr int kLanes = kLanesOf<Vector>;
    const auto target = static_cast<std::uint64_t>(candidate);

    std::uint64_t sum = 0;
    std::uint64_t first = 1;
    FindTheBlockThatReaches<Vector, Terms, kTuning.FVectors, kTuning.FStepsPerCheck>(target, sum,
                                                                                     first);
    if constexpr (kTuning.FStepsPerRecheck < kTuning.FStepsPerCheck) {
        FindTheBlockThatReaches<Vector, Terms, kTuning.FVectors, kTuning.FStepsPerRecheck>(
            target, sum, first);
    }
    Vector run = first + kLaneOffsets<Vector>;
    for (;;) {
        const std::uint64_t runTotal = SumOfLanes(Terms<Vector, 1>::Square(run));
        if (sum + runTotal >= target) {
            break;
        }
        sum += runTotal;
        run += kLanes;
    }
    std::uint64_t k = run[0];
    do {
        sum += k * k;
        ++k;
    } while (sum < target);
    return sum == target;
}

// IsSquarePyramidal's answer for `candidate`, with the terms spread as kNear says below
// kFarChecksFrom and as kFar says from there on.
template <typename Vector, template <typename, std::uint64_t> class Terms, TLaneTuning kNear,
          TLaneTuning kFar>
bool IsSquarePyramidalInLanes(std::int64_t candidate) {
    if constexpr (kNear == kFar) {
        return IsSquarePyramidalWithTuning<Vector, Terms, kNear>(candidate);
    } else {
        return candidate < kFarChecksFrom
                   ? IsSquarePyramidalWithTuning<Vector, Terms, kNear>(candidate)
                   : IsSquarePyramidalWithTuning<Vector, Terms, kFar>(candidate);
    }
}

}  // namespace former
}  // namespace
}  // namespace pyramona
