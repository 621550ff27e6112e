// The baseline's references in the former shape.

#include "FormerLanes.h"
#include "FormerPaths.h"
#include "SquarePyramidalSquares.h"

namespace pyramona::bench {
namespace {

// Fixes the multiply so that the two parameters left match the Terms template the lanes code
// takes.
template <typename Vector, std::uint64_t kStride>
using TSse2Squares = TMultipliedSquares<Vector, kStride, TSse2Multiply>;

// Blocks of 2 vectors · 2 lanes · 4 steps = 16 terms; equal check and recheck steps compile out
// the recheck pass.
constexpr former::TLaneTuning kFormer{2, 4, 4};
constexpr former::TLaneTuning kAdded{2, 4, 4};

}  // namespace

bool IsSquarePyramidalFormerSse2(std::int64_t candidate) {
    // The same tuning twice leaves out the branch at kFarChecksFrom.
    return former::IsSquarePyramidalInLanes<TwoLanes, TSse2Squares, kFormer, kFormer>(candidate);
}

bool IsSquarePyramidalAddedSse2(std::int64_t candidate) {
    return former::IsSquarePyramidalInLanes<TwoLanes, TAddedSquares, kAdded, kAdded>(candidate);
}

}  // namespace pyramona::bench
