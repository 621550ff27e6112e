/*
 * Tests a candidate with two 64-bit lanes to a 16-byte vector, leaving the whole computation to
 * the shared lane template.
 */
#include "AddedSquaresPaths.h"
#include "SquarePyramidalLanes.h"

namespace pyramona::bench {

constexpr TLaneTuning kBefore{2, 4, 4};

bool IsSquarePyramidalAddedSse2(std::int64_t candidate) {
    using TwoLanes = std::uint64_t __attribute__((vector_size(16)));
    return IsSquarePyramidalInLanes<TwoLanes, TAddedSquares, kBefore, kBefore>(candidate);
}

}  // namespace pyramona::bench
