#pragma once
// The ways of adding up 1² + 2² + … that IsSquarePyramidal chooses from. Each keeps
// IsSquarePyramidal's contract for every 64-bit candidate: plain accumulation from the first
// term, every term added, nothing kept between calls, safe to call from any thread. They
// differ only in how many additions run side by side.

#include <cstdint>
#include <vector>

namespace pyramona {

struct TSquarePyramidalPath {
    const char* FName;  // "one by one", "sse2" or "avx2"
    bool (*FIsSquarePyramidal)(std::int64_t candidate);
};

// One term after another in a single running sum: the reference for the others.
bool IsSquarePyramidalOneByOne(std::int64_t candidate);

// The terms spread over SSE2 lanes, which every x86-64 processor has (on other processors,
// over the vector lanes the compiler's baseline offers).
bool IsSquarePyramidalSse2(std::int64_t candidate);

#if defined(__x86_64__)
// The terms spread over AVX2 lanes. Only on a processor with AVX2.
bool IsSquarePyramidalAvx2(std::int64_t candidate);
#endif

// The paths this processor can run, slowest first: the one-by-one loop, then each vector
// path whose instructions the processor has.
std::vector<TSquarePyramidalPath> SquarePyramidalPathsOfThisProcessor();

// The last and fastest of those: the path IsSquarePyramidal takes, chosen on the first call.
const TSquarePyramidalPath& ChosenSquarePyramidalPath();

}  // namespace pyramona
