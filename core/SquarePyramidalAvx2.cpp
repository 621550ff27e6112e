// The AVX2 vector path. This file alone is built with -mavx2 (see CMakeLists.txt); nothing in
// it may run before the processor has been found to have AVX2.

#include "SquarePyramidalLanes.h"
#include "SquarePyramidalPaths.h"
#include "SquarePyramidalSquares.h"

namespace pyramona {
namespace {

template <typename Vector, std::uint64_t kStride>
using TAvx2Squares = TMultipliedSquares<Vector, kStride, TAvx2Multiply>;

// Three vectors, four steps (48 terms) a pass: the figures are in docs/BENCHMARKS.md.
constexpr TLaneTuning kTuning{3, 4};

}  // namespace

bool IsSquarePyramidalAvx2(std::int64_t candidate) {
    return IsSquarePyramidalWithTuning<FourLanes, TAvx2Squares, kTuning>(candidate);
}

}  // namespace pyramona
