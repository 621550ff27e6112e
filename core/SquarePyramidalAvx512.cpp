// The AVX-512 vector path. This file alone is built with -mavx512f -mavx512ifma (see
// CMakeLists.txt); nothing in it may run before the processor and the system have been found
// to run AVX-512F and IFMA (X86Features.h).

#include <immintrin.h>

#include "SquarePyramidalLanes.h"
#include "SquarePyramidalPaths.h"

namespace pyramona {
namespace {

using EightLanes = std::uint64_t __attribute__((vector_size(64)));

// One 52-bit multiply-add (vpmadd52luq: sum + the low 52 bits of k·k, exact as k² < 2⁴⁴) and
// one add a term. Its latency of four cycles is why the path keeps eight or more sums side by
// side.
struct TAvx512Multiply {
    static EightLanes Square(EightLanes k) {
        // The zero-masked form, all lanes kept: the plain one starts from an undefined vector,
        // which GCC 12 takes for an uninitialised read.
        return reinterpret_cast<EightLanes>(_mm512_maskz_mul_epu32(
            0xff, reinterpret_cast<__m512i>(k), reinterpret_cast<__m512i>(k)));
    }
    static EightLanes AddSquare(EightLanes sum, EightLanes k) {
        return reinterpret_cast<EightLanes>(_mm512_madd52lo_epu64(reinterpret_cast<__m512i>(sum),
                                                                  reinterpret_cast<__m512i>(k),
                                                                  reinterpret_cast<__m512i>(k)));
    }
};

template <typename Vector, std::uint64_t kStride>
using TAvx512Squares = TMultipliedSquares<Vector, kStride, TAvx512Multiply>;

// Near: eight vectors, a check every 128 terms, where what each call costs beside its terms
// weighs most. Far: twelve vectors keep more multiply-adds under way, a check every 768 terms
// costs little, and the block that reaches the count is added again with a check every 96.
// The figures for each are in docs/BENCHMARKS.md.
constexpr TLaneTuning kNear{8, 2, 2};
constexpr TLaneTuning kFar{12, 8, 1};

}  // namespace

bool IsSquarePyramidalAvx512(std::int64_t candidate) {
    return IsSquarePyramidalInLanes<EightLanes, TAvx512Squares, kNear, kFar>(candidate);
}

}  // namespace pyramona
