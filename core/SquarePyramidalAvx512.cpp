// The AVX-512 vector path. This file alone is built with -mavx512f -mavx512ifma (see
// CMakeLists.txt); nothing in it may run before the processor and the system have been found
// to run AVX-512F and IFMA (X86Features.h).

#include "SquarePyramidalLanes.h"
#include "SquarePyramidalPaths.h"
#include "SquarePyramidalSquares.h"

namespace pyramona {
namespace {

template <typename Vector, std::uint64_t kStride>
using TAvx512Squares = TMultipliedSquares<Vector, kStride, TAvx512Multiply>;

// Twelve vectors keep enough multiply-adds under way, two steps (192 terms) a pass: the figures
// for this and the others tried are in docs/BENCHMARKS.md.
constexpr TLaneTuning kTuning{12, 2};

}  // namespace

bool IsSquarePyramidalAvx512(std::int64_t candidate) {
    return IsSquarePyramidalWithTuning<EightLanes, TAvx512Squares, kTuning>(candidate);
}

}  // namespace pyramona
