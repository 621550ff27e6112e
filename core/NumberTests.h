#pragma once
// Tests for the two kinds of figurate number the search looks for. Both work by plain
// accumulation from the first term, cache nothing and are safe to call from any thread.

#include <cstdint>

namespace pyramona {

// True when `candidate` equals 1² + 2² + … + k² for some k ≥ 1. False for 0, for every
// negative candidate and for every candidate above the largest such sum that fits in 64 bits.
// Takes the fastest of the paths in SquarePyramidalPaths.h that this processor runs.
bool IsSquarePyramidal(std::int64_t candidate);

// 1 + 2 + … + n, added up term by term; 0 for n ≤ 0. For n above 4'294'967'295, whose sum
// does not fit in 64 bits, returns INT64_MAX at once.
std::int64_t TriangularNumber(std::int64_t n);

// True when `candidate` equals TriangularNumber(1) + … + TriangularNumber(k) for some k ≥ 1.
// False for 0, for every negative candidate and for every candidate above the largest such
// sum that fits in 64 bits.
bool IsTetrahedral(std::int64_t candidate);

}  // namespace pyramona
