// The AVX2 vector path. This file alone is built with -mavx2 (see CMakeLists.txt); nothing in
// it may run before the processor has been found to have AVX2.

#include <immintrin.h>

#include "SquarePyramidalLanes.h"
#include "SquarePyramidalPaths.h"

namespace pyramona {
namespace {

using FourLanes = std::uint64_t __attribute__((vector_size(32)));

// One vpmuludq (the low 32 bits of each lane, squared to 64) and one add a term: measured
// 1.17–1.24 × the three adds of TAddedSquares on this path (docs/BENCHMARKS.md).
FourLanes Avx2Square(FourLanes k) {
    return reinterpret_cast<FourLanes>(
        _mm256_mul_epu32(reinterpret_cast<__m256i>(k), reinterpret_cast<__m256i>(k)));
}

template <typename Vector, std::uint64_t kStride>
using TAvx2Squares = TMultipliedSquares<Vector, kStride, TSquareThenAdd<FourLanes, Avx2Square>>;

// Three vectors, a check every 48 terms, at every count: checks further apart measured no
// faster here.
constexpr TLaneTuning kTuning{3, 4, 4};

}  // namespace

bool IsSquarePyramidalAvx2(std::int64_t candidate) {
    return IsSquarePyramidalInLanes<FourLanes, TAvx2Squares, kTuning, kTuning>(candidate);
}

}  // namespace pyramona
