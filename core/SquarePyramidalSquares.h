#pragma once
// The instruction sets' own squares, for TMultipliedSquares (SquarePyramidalLanes.h): each is
// defined only where the file that includes this one is built for its instruction set, and,
// like everything in SquarePyramidalLanes.h, has internal linkage.

#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace pyramona {
namespace {

using TwoLanes = std::uint64_t __attribute__((vector_size(16)));

// A Multiply from an instruction set's square of the low 32 bits of each lane, `kSquare`, and a
// plain add.
template <typename Vector, Vector (*kSquare)(Vector)>
struct TSquareThenAdd {
    static Vector Square(Vector k) { return kSquare(k); }
    static Vector AddSquare(Vector sum, Vector k) { return sum + kSquare(k); }
    static Vector AddSquareUpTo(Vector sum, Vector k, std::uint64_t last) {
        return sum + (kSquare(k) & reinterpret_cast<Vector>(k <= last));
    }
};

#if defined(__SSE2__)
// SSE2 squares the low 32 bits of each lane in one pmuludq: with one add a term, measured
// 1.2 × the three adds of TAddedSquares (docs/BENCHMARKS.md).
inline TwoLanes Sse2Square(TwoLanes k) {
    return reinterpret_cast<TwoLanes>(
        _mm_mul_epu32(reinterpret_cast<__m128i>(k), reinterpret_cast<__m128i>(k)));
}
using TSse2Multiply = TSquareThenAdd<TwoLanes, Sse2Square>;
#endif

#if defined(__AVX2__)
using FourLanes = std::uint64_t __attribute__((vector_size(32)));

// One vpmuludq (the low 32 bits of each lane, squared to 64) and one add a term: measured
// 1.17–1.24 × the three adds of TAddedSquares on this path (docs/BENCHMARKS.md).
inline FourLanes Avx2Square(FourLanes k) {
    return reinterpret_cast<FourLanes>(
        _mm256_mul_epu32(reinterpret_cast<__m256i>(k), reinterpret_cast<__m256i>(k)));
}
using TAvx2Multiply = TSquareThenAdd<FourLanes, Avx2Square>;
#endif

#if defined(__AVX512F__) && defined(__AVX512IFMA__)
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
    // One compare into a mask and one masked multiply-add.
    static EightLanes AddSquareUpTo(EightLanes sum, EightLanes k, std::uint64_t last) {
        const __m512i lanes = reinterpret_cast<__m512i>(k);
        return reinterpret_cast<EightLanes>(_mm512_mask_madd52lo_epu64(
            reinterpret_cast<__m512i>(sum),
            _mm512_cmple_epu64_mask(lanes, _mm512_set1_epi64(static_cast<long long>(last))), lanes,
            lanes));
    }
};
#endif

}  // namespace
}  // namespace pyramona
