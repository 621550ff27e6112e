// The two-lane vector path: built with the compiler's default instruction set, so that it runs
// wherever the program does. Its lanes are whatever 16-byte vectors that instruction set has:
// SSE2 on x86-64, NEON on arm64, VSX on ppc64el; where it has none (i386, armel, armhf, s390x,
// mips64el, riscv64 at Debian's baselines) the compiler spreads them over ordinary registers.

#include "SquarePyramidalLanes.h"
#include "SquarePyramidalPaths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pyramona {
namespace {

using TwoLanes = std::uint64_t __attribute__((vector_size(16)));

#if defined(__SSE2__)
// SSE2 squares the low 32 bits of each lane in one pmuludq: with one add a term, measured
// 1.2 × the three adds of TAddedSquares (docs/BENCHMARKS.md). Elsewhere the terms are formed
// by adds alone: no other baseline here multiplies 64-bit lanes in one instruction.
TwoLanes Sse2Square(TwoLanes k) {
    return reinterpret_cast<TwoLanes>(
        _mm_mul_epu32(reinterpret_cast<__m128i>(k), reinterpret_cast<__m128i>(k)));
}
template <typename Vector, std::uint64_t kStride>
using TTwoLaneSquares = TMultipliedSquares<Vector, kStride, TSquareThenAdd<TwoLanes, Sse2Square>>;
#else
template <typename Vector, std::uint64_t kStride>
using TTwoLaneSquares = TAddedSquares<Vector, kStride>;
#endif

}  // namespace

bool IsSquarePyramidalTwoLanes(std::int64_t candidate) {
    // Two vectors, a check every 16 terms: checks further apart measured no faster here.
    constexpr TLaneTuning kTuning{2, 4, 4};
    return IsSquarePyramidalInLanes<TwoLanes, TTwoLaneSquares, kTuning, kTuning>(candidate);
}

}  // namespace pyramona
