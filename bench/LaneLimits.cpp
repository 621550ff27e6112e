// The limits of the baseline and AVX2 instruction sets; LaneLimitsAvx512.cpp has AVX-512's.

#include "LaneLimits.h"

namespace pyramona::bench {

std::uint64_t RunFor(const TLaneLoop& loop, std::uint64_t terms) {
    // The extra round keeps the count at least 1 even for zero terms: the loops decrement before
    // they test, so a count of 0 would wrap round and run 2^64 rounds. An exact multiple gets it
    // too: 96 terms at 32 a round become 4 rounds and 128 terms, so a rate must be worked out from
    // the returned number.
    const std::uint64_t rounds = terms / loop.FTermsPerRound + 1;
    loop.FRun(rounds);
    return rounds * loop.FTermsPerRound;
}

namespace {

// All eight adds write the same register, so each has to wait for the sum the one before it
// produced.
void AddChainRounds(std::uint64_t rounds) {
    std::uint64_t sum = 0;
    const std::uint64_t term = 1;
    // Nothing reads sum afterwards; volatile is what stops the compiler from dropping the block.
    // Both operands are read and written, hence "+r".
    asm volatile(
        "1:\n\t"
        "add %[term], %[sum]\n\tadd %[term], %[sum]\n\tadd %[term], %[sum]\n\t"
        "add %[term], %[sum]\n\tadd %[term], %[sum]\n\tadd %[term], %[sum]\n\t"
        "add %[term], %[sum]\n\tadd %[term], %[sum]\n\t"
        "dec %[rounds]\n\t"
        "jnz 1b"
        : [sum] "+r"(sum), [rounds] "+r"(rounds)
        : [term] "r"(term)
        : "cc");
}

// Eight two-lane instructions into eight registers: 16 lanes a round.
#define PYRAMONA_SSE2_LOOP(op)                                                                 \
    asm volatile(                                                                              \
        "pcmpeqd %%xmm8, %%xmm8\n\t"                                                           \
        "1:\n\t" op " %%xmm8, %%xmm0\n\t" op " %%xmm8, %%xmm1\n\t" op " %%xmm8, %%xmm2\n\t" op \
        " %%xmm8, %%xmm3\n\t" op " %%xmm8, %%xmm4\n\t" op " %%xmm8, %%xmm5\n\t" op             \
        " %%xmm8, %%xmm6\n\t" op                                                               \
        " %%xmm8, %%xmm7\n\t"                                                                  \
        "dec %[rounds]\n\t"                                                                    \
        "jnz 1b"                                                                               \
        : [rounds] "+r"(rounds)                                                                \
        :                                                                                      \
        : "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8")

// Comparing xmm8 with itself sets all its bits, so each add puts -1 into a lane. The eight
// destinations start with whatever they hold, since only the time matters, and each depends only
// on its own value from the round before.
void IndependentSse2AddsRounds(std::uint64_t rounds) {
    PYRAMONA_SSE2_LOOP("paddq");
}
// pmuludq reads the low 32 bits of each 64-bit lane and writes a 64-bit product, so it too yields
// two results an instruction.
void IndependentSse2MultipliesRounds(std::uint64_t rounds) {
    PYRAMONA_SSE2_LOOP("pmuludq");
}

// Eight four-lane instructions into eight registers: 32 lanes a round.
#define PYRAMONA_AVX2_LOOP(op)                                                        \
    asm volatile(                                                                     \
        "vpcmpeqd %%ymm8, %%ymm8, %%ymm8\n\t"                                         \
        "1:\n\t" op " %%ymm8, %%ymm0, %%ymm0\n\t" op " %%ymm8, %%ymm1, %%ymm1\n\t" op \
        " %%ymm8, %%ymm2, %%ymm2\n\t" op " %%ymm8, %%ymm3, %%ymm3\n\t" op             \
        " %%ymm8, %%ymm4, %%ymm4\n\t" op " %%ymm8, %%ymm5, %%ymm5\n\t" op             \
        " %%ymm8, %%ymm6, %%ymm6\n\t" op                                              \
        " %%ymm8, %%ymm7, %%ymm7\n\t"                                                 \
        "dec %[rounds]\n\t"                                                           \
        "jnz 1b\n\t"                                                                  \
        "vzeroupper"                                                                  \
        : [rounds] "+r"(rounds)                                                       \
        :                                                                             \
        : "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8")

// vzeroupper clears the upper register halves after the last round, so that SSE code run later
// pays no penalty for them. Clobbering xmm0 to xmm8 covers the ymm registers, which contain them.
void IndependentAvx2AddsRounds(std::uint64_t rounds) {
    PYRAMONA_AVX2_LOOP("vpaddq");
}
void IndependentAvx2MultipliesRounds(std::uint64_t rounds) {
    PYRAMONA_AVX2_LOOP("vpmuludq");
}

// The multiply form in five independent (k, sum) pairs, each with a register for its square,
// and the step: all sixteen registers the baseline and AVX2 have.
#define PYRAMONA_FIVE_TERMS(term) \
    term(0, 1, 10) term(2, 3, 11) term(4, 5, 12) term(6, 7, 13) term(8, 9, 14)
// The assembly names its registers in plain text, which the compiler does not read; this list is
// how it learns that none of them keeps a value across the block.
#define PYRAMONA_SIXTEEN_CLOBBERS                                                                  \
    "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", \
        "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"

// pmuludq overwrites its destination, so k is copied first and the copy squared. The step comes
// last because the square needs the old k: with k = 5 in a lane, 25 goes into the sum and k
// becomes 4, xmm15 holding -1 in each lane.
#define PYRAMONA_SSE2_TERM(k, sum, square)                                            \
    "movdqa %%xmm" #k ", %%xmm" #square "\n\tpmuludq %%xmm" #square ", %%xmm" #square \
    "\n\tpaddq %%xmm" #square ", %%xmm" #sum "\n\tpaddq %%xmm15, %%xmm" #k "\n\t"

void Sse2MultipliedSquaresRounds(std::uint64_t rounds) {
    asm volatile("pcmpeqd %%xmm15, %%xmm15\n\t"
                 "1:\n\t" PYRAMONA_FIVE_TERMS(PYRAMONA_SSE2_TERM) "dec %[rounds]\n\t"
                 "jnz 1b"
                 : [rounds] "+r"(rounds)
                 :
                 : PYRAMONA_SIXTEEN_CLOBBERS);
}

// The three-operand form writes the square straight into its own register, so the copy the
// two-lane version needs falls away.
#define PYRAMONA_AVX2_TERM(k, sum, square)                                                       \
    "vpmuludq %%ymm" #k ", %%ymm" #k ", %%ymm" #square "\n\tvpaddq %%ymm" #square ", %%ymm" #sum \
    ", %%ymm" #sum "\n\tvpaddq %%ymm15, %%ymm" #k ", %%ymm" #k "\n\t"

void Avx2MultipliedSquaresRounds(std::uint64_t rounds) {
    asm volatile("vpcmpeqd %%ymm15, %%ymm15, %%ymm15\n\t"
                 "1:\n\t" PYRAMONA_FIVE_TERMS(PYRAMONA_AVX2_TERM) "dec %[rounds]\n\t"
                 "jnz 1b\n\t"
                 "vzeroupper"
                 : [rounds] "+r"(rounds)
                 :
                 : PYRAMONA_SIXTEEN_CLOBBERS);
}

}  // namespace

// Each second number must match the assembly above, or RunFor reports a wrong count: 8 chained
// adds, 8 registers of 2 or 4 lanes, 5 pairs of 2 or 4 lanes. The extern declarations in the
// header give these constants external linkage, which const alone would not.
const TLaneLoop kAddChain{AddChainRounds, 8};
const TLaneLoop kIndependentSse2Adds{IndependentSse2AddsRounds, 16};
const TLaneLoop kIndependentSse2Multiplies{IndependentSse2MultipliesRounds, 16};
const TLaneLoop kIndependentAvx2Adds{IndependentAvx2AddsRounds, 32};
const TLaneLoop kIndependentAvx2Multiplies{IndependentAvx2MultipliesRounds, 32};
// Squares are counted here, not instructions: a round runs twenty vector instructions for its 10
// terms.
const TLaneLoop kSse2MultipliedSquares{Sse2MultipliedSquaresRounds, 10};
const TLaneLoop kAvx2MultipliedSquares{Avx2MultipliedSquaresRounds, 20};

}  // namespace pyramona::bench
