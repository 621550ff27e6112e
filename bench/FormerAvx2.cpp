// The AVX2 references in the former shape. Built with -mavx2 (see CMakeLists.txt).

#include "FormerLanes.h"
#include "FormerPaths.h"
#include "SquarePyramidalSquares.h"

namespace pyramona::bench {
namespace {

template <typename Vector, std::uint64_t kStride>
using TAvx2Squares = TMultipliedSquares<Vector, kStride, TAvx2Multiply>;

constexpr former::TLaneTuning kFormer{3, 4, 4};
constexpr former::TLaneTuning kAdded{2, 4, 4};

}  // namespace

bool IsSquarePyramidalFormerAvx2(std::int64_t candidate) {
    return former::IsSquarePyramidalInLanes<FourLanes, TAvx2Squares, kFormer, kFormer>(candidate);
}

bool IsSquarePyramidalAddedAvx2(std::int64_t candidate) {
    return former::IsSquarePyramidalInLanes<FourLanes, TAddedSquares, kAdded, kAdded>(candidate);
}

}  // namespace pyramona::bench
