// The two-lane vector path: built with the compiler's default instruction set, so that it runs
// wherever the program does. Its lanes are whatever 16-byte vectors that instruction set has:
// SSE2 on x86-64, NEON on arm64, VSX on ppc64el; where it has none (i386, armel, armhf, s390x,
// mips64el, riscv64 at Debian's baselines) the compiler spreads them over ordinary registers.

#include "SquarePyramidalLanes.h"
#include "SquarePyramidalPaths.h"
#include "SquarePyramidalSquares.h"

namespace pyramona {
namespace {

#if defined(__SSE2__)
template <typename Vector, std::uint64_t kStride>
using TTwoLaneSquares = TMultipliedSquares<Vector, kStride, TSse2Multiply>;
#else
// No other baseline here multiplies 64-bit lanes in one instruction: the terms are formed by
// adds alone.
template <typename Vector, std::uint64_t kStride>
using TTwoLaneSquares = TAddedSquares<Vector, kStride>;
#endif

}  // namespace

bool IsSquarePyramidalTwoLanes(std::int64_t candidate) {
    // Two vectors, four steps (16 terms) a pass: the figures are in docs/BENCHMARKS.md.
    constexpr TLaneTuning kTuning{2, 4};
    return IsSquarePyramidalWithTuning<TwoLanes, TTwoLaneSquares, kTuning>(candidate);
}

}  // namespace pyramona
