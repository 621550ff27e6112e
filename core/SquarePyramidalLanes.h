#pragma once
// The square pyramidal test with its additions spread over the lanes of several vectors.
// Included only by the files that build one path each, each with its own instruction set:
// everything here has internal linkage and calls nothing with external linkage, so no code
// built for one instruction set can stand in for another's at link time.

#include <cstdint>

#include "FigurateBounds.h"

namespace pyramona {
namespace {

// IsSquarePyramidal's answer for `candidate`, with the terms 1², 2², 3², … added in steps of
// kVectors · (lanes per Vector) consecutive terms. Each lane adds every step-th term into a
// running sum of its own, and forms its terms without multiplying: the term step places
// further on is k² + (2·step·k + step²), and that difference grows by 2·step² each time.
//
// Every kStepsPerCheck steps the lane sums are put together: that is the partial sum up to
// the last term added. Once it reaches or passes the candidate, the terms since the previous
// check are added once more, one at a time from the sum there, so the answer comes from the
// first partial sum that reaches or passes the candidate, exactly as in the one-by-one loop.
// The additions are exact: the sums stop at most one check's terms (under 10¹⁵) past the
// largest candidate, far inside 64 unsigned bits, so their grouping changes no partial sum.
template <typename Vector, int kVectors, int kStepsPerCheck>
bool IsSquarePyramidalInLanes(std::int64_t candidate) {
    if (candidate < 1 || candidate > kLargestSquarePyramidal) {
        return false;
    }
    constexpr int kLanes = sizeof(Vector) / sizeof(std::uint64_t);
    constexpr std::uint64_t kStep = kLanes * kVectors;
    constexpr std::uint64_t kTermsPerCheck = kStep * kStepsPerCheck;
    const auto target = static_cast<std::uint64_t>(candidate);

    Vector sums[kVectors] = {};
    Vector squares[kVectors];
    Vector differences[kVectors];
    Vector growth;
    for (int lane = 0; lane < kLanes; ++lane) {
        growth[lane] = 2 * kStep * kStep;
        for (int vector = 0; vector < kVectors; ++vector) {
            const std::uint64_t k = static_cast<std::uint64_t>(vector * kLanes + lane) + 1;
            squares[vector][lane] = k * k;
            differences[vector][lane] = 2 * kStep * k + kStep * kStep;
        }
    }

    std::uint64_t sumBefore = 0;  // the partial sum at the previous check
    std::uint64_t firstTerm = 1;  // the index of the first term added since then
    for (;;) {
        // Unrolled, so that every sum, term and difference stays in a register of its own.
#pragma GCC unroll 16
        for (int step = 0; step < kStepsPerCheck; ++step) {
#pragma GCC unroll 16
            for (int vector = 0; vector < kVectors; ++vector) {
                sums[vector] += squares[vector];
                squares[vector] += differences[vector];
                differences[vector] += growth;
            }
        }
        Vector lanes = sums[0];
#pragma GCC unroll 16
        for (int vector = 1; vector < kVectors; ++vector) {
            lanes += sums[vector];
        }
        std::uint64_t sum = 0;
        for (int lane = 0; lane < kLanes; ++lane) {
            sum += lanes[lane];
        }
        if (sum >= target) {
            break;
        }
        sumBefore = sum;
        firstTerm += kTermsPerCheck;
    }

    std::uint64_t sum = sumBefore;
    std::uint64_t k = firstTerm;
    do {
        sum += k * k;
        ++k;
    } while (sum < target);
    return sum == target;
}

}  // namespace
}  // namespace pyramona
