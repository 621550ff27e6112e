#pragma once
// The machine's own limits for the search's inner loops, as loops of the very instructions a
// path runs, written in assembly so that no compiler can fold or vectorise them, with every
// register independent of the others and enough of them to keep every unit busy. The 512-bit
// ones run only on a processor that runs the AVX-512 path, the 256-bit ones only on one with
// AVX2.

#include <cstdint>

namespace pyramona::bench {

// One such loop: FRun(rounds) runs `rounds` (at least 1) rounds of FTermsPerRound terms each
// (lane operations, for the bare instructions).
struct TLaneLoop {
    void (*FRun)(std::uint64_t rounds);
    std::uint64_t FTermsPerRound;
};

// Runs `loop` for at least `terms` terms, on the calling thread; returns how many it ran.
std::uint64_t RunFor(const TLaneLoop& loop, std::uint64_t terms);

// One dependent 64-bit add a term: the one-by-one loop's limit.
extern const TLaneLoop kAddChain;

// Bare lane adds and lane multiplies into eight registers (multiply-adds into twelve).
extern const TLaneLoop kIndependentSse2Adds;
extern const TLaneLoop kIndependentSse2Multiplies;  // pmuludq
extern const TLaneLoop kIndependentAvx2Adds;
extern const TLaneLoop kIndependentAvx2Multiplies;  // vpmuludq
extern const TLaneLoop kIndependentAvx512Adds;
extern const TLaneLoop kIndependentAvx512MultiplyAdds;  // vpmadd52luq

// Each path's own formulation, a term a lane: k's low 32 bits squared, added to a sum, and k
// moved on (sse2 and avx2: a multiply and two adds); or one 52-bit multiply-add and one add
// (avx512).
extern const TLaneLoop kSse2MultipliedSquares;
extern const TLaneLoop kAvx2MultipliedSquares;
extern const TLaneLoop kAvx512MultiplyAddedSquares;

}  // namespace pyramona::bench
