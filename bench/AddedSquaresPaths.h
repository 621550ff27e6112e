#pragma once
// The two-lane and AVX2 paths as they were before they multiplied: every term formed by three
// adds (TAddedSquares), two vectors, four steps a check. The benchmark's reference for what the
// multiply form gains; the AVX2 one only on a processor with AVX2.

#include <cstdint>

namespace pyramona::bench {

bool IsSquarePyramidalAddedSse2(std::int64_t candidate);
bool IsSquarePyramidalAddedAvx2(std::int64_t candidate);

}  // namespace pyramona::bench
