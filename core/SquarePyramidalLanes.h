#pragma once
// The square pyramidal test with its additions spread over the lanes of several vectors.
// Included only by the files that build one path each, each with its own instruction set:
// everything here has internal linkage and calls nothing with external linkage, so no code
// built for one instruction set can stand in for another's at link time.

#include <array>
#include <bit>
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
// moves every lane on by kStride terms; AddThoseUpTo(sum, last) adds those of the lanes' terms
// k² with k ≤ last, and moves nothing. Square(k) is k² in each lane.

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
    // k ≤ last where k² ≤ last², which fits in 64 bits for every k here.
    void AddThoseUpTo(Vector& sum, std::uint64_t last) const {
        sum += FSquare & reinterpret_cast<Vector>(FSquare <= last * last);
    }
    static Vector Square(Vector k) { return k * k; }

  private:
    Vector FSquare;
    Vector FDifference;
};

// With the instruction set's own multiply: the lanes keep k, and Multiply::AddSquare(sum, k)
// adds k² to sum (a multiply and an add, or one multiply-add), Multiply::AddSquareUpTo(sum, k,
// last) only in the lanes where k ≤ last. Every k stays below 2³²: Multiply may take the low
// 32 bits of each lane.
template <typename Vector, std::uint64_t kStride, typename Multiply>
class TMultipliedSquares {
  public:
    explicit TMultipliedSquares(Vector first) : FK(first) {}
    void AddTo(Vector& sum) {
        sum = Multiply::AddSquare(sum, FK);
        FK += kStride;
    }
    void AddThoseUpTo(Vector& sum, std::uint64_t last) const {
        sum = Multiply::AddSquareUpTo(sum, FK, last);
    }
    static Vector Square(Vector k) { return Multiply::Square(k); }

  private:
    Vector FK;
};

// How a path spreads its terms: over FVectors vectors, FStepsPerLoop steps of them to each pass
// of its loop. More vectors keep more additions under way, and leave more terms for the single
// vectors at the end; more steps a pass cost less in the loop's own branch, and more in the
// single steps that make up the rest.
struct TLaneTuning {
    int FVectors;
    int FStepsPerLoop;
    constexpr bool operator==(const TLaneTuning&) const = default;
};

// The cube root of v ≥ 1 by Newton's method, at compile time.
constexpr double ConstantCubeRoot(double v) {
    double root = v;
    for (int step = 0; step < 100; ++step) {
        root = (2 * root + v / (root * root)) / 3;
    }
    return root;
}

// The cube roots of 2^r · (1 + i/kRootSteps), for r = 0, 1, 2 and i = 0 … kRootSteps: between
// them a double's root is read off its exponent and the top bits of its mantissa.
inline constexpr int kRootBits = 8;
inline constexpr int kRootSteps = 1 << kRootBits;
inline constexpr auto kCubeRoots = [] {
    std::array<std::array<double, kRootSteps + 1>, 3> roots{};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i <= kRootSteps; ++i) {
            roots[r][i] = ConstantCubeRoot((1 << r) * (1 + static_cast<double>(i) / kRootSteps));
        }
    }
    return roots;
}();

// (3·target)^⅓ for target ≥ 1, from below, within 4·10⁻⁷ of it (above it by rounding alone,
// 10⁻¹³ at the most, as measured): x = 3·target is 2^(3q + r) · (1 + u), its root 2^q times
// the root of 2^r · (1 + u), read off the table by the chord between the two roots around u;
// the cube root is concave, so the chord lies below it. A load, a few adds and multiplies, no
// divide, nothing long for the additions to wait on: the C library's cube root, and Halley's
// method after a first guess, cost a quarter of a call at 10⁹ (docs/BENCHMARKS.md).
inline double CubeRootOfThreeTimes(std::uint64_t target) {
    constexpr int kFractionBits = 52 - kRootBits;
    const double x = 3.0 * static_cast<double>(target);
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto exponent = static_cast<unsigned>(bits >> 52) - 1023;  // x ≥ 3: 1 … 64
    const unsigned q = exponent / 3;
    const unsigned r = exponent - 3 * q;
    const auto i = static_cast<unsigned>(bits >> kFractionBits) & (kRootSteps - 1);
    const double within = static_cast<double>(bits & ((std::uint64_t{1} << kFractionBits) - 1)) *
                          (1.0 / static_cast<double>(std::uint64_t{1} << kFractionBits));
    const double low = kCubeRoots[r][i];
    const double root = low + (kCubeRoots[r][i + 1] - low) * within;
    return root * std::bit_cast<double>(static_cast<std::uint64_t>(q + 1023) << 52);
}

// How many of the terms 1², 2², … surely add up to less than `target` (≥ 1): the largest m
// with 1² + … + m² < target, or one or two less. As 1² + … + m² < (m + ½)³ / 3, every m up to
// (3·target)^⅓ − ½ stays below; the closed form, exact in 64 bits for every m given here,
// takes off the term that the rounding of the root may give too many. The count only says
// how far to add before the first check: the terms themselves are all added, and the answer
// comes from their sum.
inline std::uint64_t TermsSurelyBelow(std::uint64_t target) {
    const double estimate = CubeRootOfThreeTimes(target) - 0.5;
    std::uint64_t m = estimate > 0 ? static_cast<std::uint64_t>(estimate) : 0;
    while (m > 0 && figurate_bounds::SquarePyramidalSum(m) >= target) {
        --m;
    }
    return m;
}

// 1² + … + count², every term added: steps of kVectors · (lanes per Vector) consecutive terms,
// each lane every step-th term, formed by Terms<Vector, step>, with no check between them;
// then the terms left, in single vectors whose lanes past `count` add nothing. The lanes are
// put together once, at the end.
template <typename Vector, template <typename, std::uint64_t> class Terms, TLaneTuning kTuning>
__attribute__((always_inline)) inline std::uint64_t SumOfSquaresUpTo(std::uint64_t count) {
    constexpr int kLanes = kLanesOf<Vector>;
    constexpr int kVectors = kTuning.FVectors;
    constexpr std::uint64_t kStep = kLanes * kVectors;
    using TTerms = Terms<Vector, kStep>;

    Vector sums[kVectors] = {};
    // Vector v starts at the terms 1 + v·kLanes … 1 + v·kLanes + kLanes - 1.
    auto terms = []<int... kVector>(std::integer_sequence<int, kVector...>) {
        return std::array<TTerms, kVectors>{TTerms(1 + kVector * kLanes + kLaneOffsets<Vector>)...};
    }
    (std::make_integer_sequence<int, kVectors>{});
    const auto step = [&] {
    // Unrolled, so that every sum and term stays in a register of its own.
#pragma GCC unroll 16
        for (int vector = 0; vector < kVectors; ++vector) {
            terms[vector].AddTo(sums[vector]);
        }
    };
    std::uint64_t steps = count / kStep;
    for (; steps >= kTuning.FStepsPerLoop; steps -= kTuning.FStepsPerLoop) {
#pragma GCC unroll 16
        for (int loopStep = 0; loopStep < kTuning.FStepsPerLoop; ++loopStep) {
            step();
        }
    }
    for (; steps > 0; --steps) {
        step();
    }
    // Vector v now starts at the term next + v·kLanes.
    const std::uint64_t next = count - count % kStep + 1;
#pragma GCC unroll 16
    for (int vector = 0; vector < kVectors; ++vector) {
        if (next + vector * kLanes > count) {
            break;
        }
        terms[vector].AddThoseUpTo(sums[vector], count);
    }
    Vector lanes = sums[0];
#pragma GCC unroll 16
    for (int vector = 1; vector < kVectors; ++vector) {
        lanes += sums[vector];
    }
    return SumOfLanes(lanes);
}

// IsSquarePyramidal's answer for `candidate`, with the terms 1², 2², 3², … spread over lanes as
// kTuning says. The terms that surely stay below the candidate are added with no check at all;
// the one check puts their lanes together, and the terms after them are added one at a time
// until the sum reaches or passes the candidate, so the answer comes from the first partial
// sum that does, exactly as in the one-by-one loop. The additions are exact: every sum stays
// below the largest candidate, far inside 64 unsigned bits, so their grouping changes no
// partial sum; every k stays below 3.1 · 10⁶.
template <typename Vector, template <typename, std::uint64_t> class Terms, TLaneTuning kTuning>
bool IsSquarePyramidalWithTuning(std::int64_t candidate) {
    if (candidate < 1 || candidate > kLargestSquarePyramidal) {
        return false;
    }
    const auto target = static_cast<std::uint64_t>(candidate);
    std::uint64_t k = TermsSurelyBelow(target);
    std::uint64_t sum = SumOfSquaresUpTo<Vector, Terms, kTuning>(k);
    do {
        ++k;
        sum += k * k;
    } while (sum < target);
    return sum == target;
}

}  // namespace
}  // namespace pyramona
