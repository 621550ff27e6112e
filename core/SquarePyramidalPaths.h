#pragma once
// The ways of adding up 1² + 2² + … that IsSquarePyramidal chooses from. Each keeps
// IsSquarePyramidal's contract for every 64-bit candidate: plain accumulation from the first
// term, every term added, nothing kept between calls, safe to call from any thread. They
// differ only in how many additions run side by side.

#include <cstdint>
#include <vector>

namespace pyramona {

struct TSquarePyramidalPath {
    const char* FName;  // "one by one", kTwoLanesName, "avx2" or "avx512"
    bool (*FIsSquarePyramidal)(std::int64_t candidate);
};

// One term after another in a single running sum: the reference for the others.
bool IsSquarePyramidalOneByOne(std::int64_t candidate);

// The terms spread over two 64-bit lanes of the vectors the target's baseline instruction set
// has, which every processor of that target runs.
bool IsSquarePyramidalTwoLanes(std::int64_t candidate);

// The two-lane path's name: the vector instructions it is built with, from the compiler's
// target; "plain" where that target's baseline has no 16-byte vectors.
#if defined(__SSE2__)
inline constexpr const char* kTwoLanesName = "sse2";
#elif defined(__ARM_NEON)
inline constexpr const char* kTwoLanesName = "neon";
#elif defined(__VSX__)
inline constexpr const char* kTwoLanesName = "vsx";
#else
inline constexpr const char* kTwoLanesName = "plain";
#endif

#if defined(__x86_64__)
// The terms spread over AVX2 lanes. Only on a processor with AVX2.
bool IsSquarePyramidalAvx2(std::int64_t candidate);

// The terms spread over AVX-512 lanes, each added by a 52-bit multiply-add. Only where
// RunsTheAvx512Path (X86Features.h) holds.
bool IsSquarePyramidalAvx512(std::int64_t candidate);
#endif

// The paths this processor can run, slowest first: the one-by-one loop, then each vector
// path whose instructions the processor has (and, for avx512, whose registers the system saves).
std::vector<TSquarePyramidalPath> SquarePyramidalPathsOfThisProcessor();

// The path IsSquarePyramidal takes, chosen on the first call: the last and fastest of those,
// except avx512 on a processor that lowers its clock for it (X86Features.h), which takes avx2.
const TSquarePyramidalPath& ChosenSquarePyramidalPath();

}  // namespace pyramona
