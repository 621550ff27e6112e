#pragma once
// The machine's own limits for the search's inner loops, as loops of the very instructions a
// path runs, written in assembly so that no compiler can fold or vectorise them, with every
// register independent of the others and enough of them to keep every unit busy. Each runs at
// least `terms` terms (lane operations, for the bare instructions) and returns how many it ran.
// The 512-bit ones only on a processor that runs the AVX-512 path, the 256-bit ones only on one
// with AVX2.

#include <cstdint>

namespace pyramona::bench {

// The rounds of `termsPerRound` terms a loop runs for at least `terms` terms.
inline std::uint64_t Rounds(std::uint64_t terms, std::uint64_t termsPerRound) {
    return (terms + termsPerRound - 1) / termsPerRound;
}

// One dependent 64-bit add a term: the one-by-one loop's limit.
std::uint64_t AddChain(std::uint64_t terms);

// Bare lane adds and lane multiplies into eight registers (multiply-adds into twelve).
std::uint64_t IndependentSse2Adds(std::uint64_t terms);
std::uint64_t IndependentSse2Multiplies(std::uint64_t terms);  // pmuludq
std::uint64_t IndependentAvx2Adds(std::uint64_t terms);
std::uint64_t IndependentAvx2Multiplies(std::uint64_t terms);  // vpmuludq
std::uint64_t IndependentAvx512Adds(std::uint64_t terms);
std::uint64_t IndependentAvx512MultiplyAdds(std::uint64_t terms);  // vpmadd52luq

// Each path's own formulation, a term a lane: k's low 32 bits squared, added to a sum, and k
// moved on (sse2 and avx2: a multiply and two adds); or one 52-bit multiply-add and one add
// (avx512).
std::uint64_t Sse2MultipliedSquares(std::uint64_t terms);
std::uint64_t Avx2MultipliedSquares(std::uint64_t terms);
std::uint64_t Avx512MultiplyAddedSquares(std::uint64_t terms);

}  // namespace pyramona::bench
