#pragma once
// The benchmark's references for the vector paths, all in their former shape (FormerLanes.h):
// - each path as it was, with the tuning it had, to be measured side by side with the path as
//   it is: avx512 and avx2 only on a processor that runs those paths;
// - the two-lane and AVX2 lanes as they were before they multiplied, every term formed by
//   three adds (TAddedSquares), two vectors, four steps a check: what the multiply form gains.

#include <cstdint>

namespace pyramona::bench {

bool IsSquarePyramidalFormerSse2(std::int64_t candidate);
bool IsSquarePyramidalFormerAvx2(std::int64_t candidate);
bool IsSquarePyramidalFormerAvx512(std::int64_t candidate);

bool IsSquarePyramidalAddedSse2(std::int64_t candidate);
bool IsSquarePyramidalAddedAvx2(std::int64_t candidate);

}  // namespace pyramona::bench
