#pragma once
// The square pyramidal test with its additions spread over the lanes of several vectors.
// Included only by the files that build one path each, each with its own instruction set:
// everything here has internal linkage and calls nothing with external linkage, so no code
// built for one instruction set can stand in for another's at link time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "FigurateBounds.h"

// Vectors pass between the functions here by value. Where the target's baseline has no vector
// registers (i386), GCC warns that this differs from the ABI of a build with them; with
// internal linkage no call crosses between such builds. GCC gives that warning at the end of the
// file, so it stays off for the rest of the file that includes this one: a path's own.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace pyramona {
namespace {

template <typename Vector>
inline constexpr int kLanesOf = sizeof(Vector) / sizeof(std::uint64_t);

// 0, 1, 2, … in the lanes of a Vector, as a constant: a Vector of consecutive indices is one
// broadcast and one add from it. (Built lane by lane at run time, a 64-byte one went through
// memory in two halves, and reading it back cost more than a check.)
template <typename Vector, std::size_t... kLane>
constexpr Vector LaneOffsets(std::index_sequence<kLane...>) {
    return Vector{kLane...};
}
template <typename Vector>
inline constexpr Vector kLaneOffsets =
    LaneOffsets<Vector>(std::make_index_sequence<kLanesOf<Vector>>{});

template <typename Vector>
std::uint64_t SumOfLanes(Vector lanes) {
    std::uint64_t sum = 0;
    for (int lane = 0; lane < kLanesOf<Vector>; ++lane) {
        sum += lanes[lane];
    }
    return sum;
}

// The two ways a path forms its terms. Each holds the terms of one Vector, whose lanes stand
// kStride terms apart from one step to the next: AddTo adds the lanes' terms into `sum` and
// moves every lane on by kStride terms. Square(k) is k² in each lane, for the tail.

// Without multiplying: the term kStride places further on is k² + (2·kStride·k + kStride²),
// and that difference grows by 2·kStride² each time. Three adds a term; for instruction sets
// with no multiply of 64-bit lanes that is cheaper than one.
template <typename Vector, std::uint64_t kStride>
class TAddedSquares {
  public:
    explicit TAddedSquares(Vector first)
        : FSquare(first * first), FDifference(2 * kStride * first + kStride * kStride) {}
    void AddTo(Vector& sum) {
        sum += FSquare;
        FSquare += FDifference;
        FDifference += 2 * kStride * kStride;
    }
    static Vector Square(Vector k) { return k * k; }

  private:
    Vector FSquare;
    Vector FDifference;
};

// With the instruction set's own multiply: the lanes keep k, and Multiply::AddSquare(sum, k)
// adds k² to sum (a multiply and an add, or one multiply-add). Every k stays below 2³²:
// Multiply may take the low 32 bits of each lane.
template <typename Vector, std::uint64_t kStride, typename Multiply>
class TMultipliedSquares {
  public:
    explicit TMultipliedSquares(Vector first) : FK(first) {}
    void AddTo(Vector& sum) {
        sum = Multiply::AddSquare(sum, FK);
        FK += kStride;
    }
    static Vector Square(Vector k) { return Multiply::Square(k); }

  private:
    Vector FK;
};

// A Multiply for TMultipliedSquares from an instruction set's square of the low 32 bits of
// each lane, `kSquare`, and a plain add.
template <typename Vector, Vector (*kSquare)(Vector)>
struct TSquareThenAdd {
    static Vector Square(Vector k) { return kSquare(k); }
    static Vector AddSquare(Vector sum, Vector k) { return sum + kSquare(k); }
};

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

}  // namespace
}  // namespace pyramona
