// AVX-512's limits. Built with -mavx512f (see CMakeLists.txt), so that the compiler knows the
// registers zmm16–31 the loops name; run only on a processor that runs the AVX-512 path. Holds
// nothing but the loops, with internal linkage, and constants: no code built here can stand in
// for another file's at link time.

#include "LaneLimits.h"

namespace pyramona::bench {
namespace {
#define PYRAMONA_AVX512_CLOBBERS                                                                   \
    "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", \
        "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "xmm16", "xmm17", "xmm18", "xmm19", "xmm20",  \
        "xmm21", "xmm22", "xmm23", "xmm24"

// Eight registers of eight lanes: 64 lanes a round.
void IndependentAvx512AddsRounds(std::uint64_t rounds) {
    asm volatile(
        "vpternlogd $0xff, %%zmm8, %%zmm8, %%zmm8\n\t"
        "1:\n\t"
        "vpaddq %%zmm8, %%zmm0, %%zmm0\n\tvpaddq %%zmm8, %%zmm1, %%zmm1\n\t"
        "vpaddq %%zmm8, %%zmm2, %%zmm2\n\tvpaddq %%zmm8, %%zmm3, %%zmm3\n\t"
        "vpaddq %%zmm8, %%zmm4, %%zmm4\n\tvpaddq %%zmm8, %%zmm5, %%zmm5\n\t"
        "vpaddq %%zmm8, %%zmm6, %%zmm6\n\tvpaddq %%zmm8, %%zmm7, %%zmm7\n\t"
        "dec %[rounds]\n\t"
        "jnz 1b\n\t"
        "vzeroupper"
        : [rounds] "+r"(rounds)
        :
        : PYRAMONA_AVX512_CLOBBERS);
}

// Twelve multiply-adds into twelve sums (their latency is four cycles): 96 lanes a round.
#define PYRAMONA_MADD(k, sum) "vpmadd52luq %%zmm" #k ", %%zmm" #k ", %%zmm" #sum "\n\t"
#define PYRAMONA_TWELVE_MADDS                                                           \
    PYRAMONA_MADD(0, 12)                                                                \
    PYRAMONA_MADD(1, 13)                                                                \
    PYRAMONA_MADD(2, 14)                                                                \
    PYRAMONA_MADD(3, 15)                                                                \
    PYRAMONA_MADD(4, 16)                                                                \
    PYRAMONA_MADD(5, 17) PYRAMONA_MADD(6, 18) PYRAMONA_MADD(7, 19) PYRAMONA_MADD(8, 20) \
        PYRAMONA_MADD(9, 21) PYRAMONA_MADD(10, 22) PYRAMONA_MADD(11, 23)
#define PYRAMONA_STEP(k) "vpaddq %%zmm24, %%zmm" #k ", %%zmm" #k "\n\t"
#define PYRAMONA_TWELVE_STEPS                                                            \
    PYRAMONA_STEP(0)                                                                     \
    PYRAMONA_STEP(1)                                                                     \
    PYRAMONA_STEP(2)                                                                     \
    PYRAMONA_STEP(3)                                                                     \
    PYRAMONA_STEP(4)                                                                     \
    PYRAMONA_STEP(5) PYRAMONA_STEP(6) PYRAMONA_STEP(7) PYRAMONA_STEP(8) PYRAMONA_STEP(9) \
        PYRAMONA_STEP(10) PYRAMONA_STEP(11)

void IndependentAvx512MultiplyAddsRounds(std::uint64_t rounds) {
    asm volatile("1:\n\t" PYRAMONA_TWELVE_MADDS
                 "dec %[rounds]\n\t"
                 "jnz 1b\n\t"
                 "vzeroupper"
                 : [rounds] "+r"(rounds)
                 :
                 : PYRAMONA_AVX512_CLOBBERS);
}

// The AVX-512 path's formulation: each of twelve sums takes k² by a multiply-add, and each k
// moves on by one add: 96 terms a round.
void Avx512MultiplyAddedSquaresRounds(std::uint64_t rounds) {
    asm volatile(
        "vpternlogd $0xff, %%zmm24, %%zmm24, %%zmm24\n\t"
        "1:\n\t" PYRAMONA_TWELVE_MADDS PYRAMONA_TWELVE_STEPS
        "dec %[rounds]\n\t"
        "jnz 1b\n\t"
        "vzeroupper"
        : [rounds] "+r"(rounds)
        :
        : PYRAMONA_AVX512_CLOBBERS);
}

}  // namespace

const TLaneLoop kIndependentAvx512Adds{IndependentAvx512AddsRounds, 64};
const TLaneLoop kIndependentAvx512MultiplyAdds{IndependentAvx512MultiplyAddsRounds, 96};
const TLaneLoop kAvx512MultiplyAddedSquares{Avx512MultiplyAddedSquaresRounds, 96};

}  // namespace pyramona::bench
