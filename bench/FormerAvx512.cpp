// The AVX-512 path in the former shape. Built with -mavx512f -mavx512ifma (see CMakeLists.txt).

#include "FormerLanes.h"
#include "FormerPaths.h"
#include "SquarePyramidalSquares.h"

namespace pyramona::bench {
namespace {

template <typename Vector, std::uint64_t kStride>
using TAvx512Squares = TMultipliedSquares<Vector, kStride, TAvx512Multiply>;

constexpr former::TLaneTuning kNear{8, 2, 2};
constexpr former::TLaneTuning kFar{12, 8, 1};

}  // namespace

bool IsSquarePyramidalFormerAvx512(std::int64_t candidate) {
    return former::IsSquarePyramidalInLanes<EightLanes, TAvx512Squares, kNear, kFar>(candidate);
}

}  // namespace pyramona::bench
