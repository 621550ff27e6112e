// Built with -mavx2 (see CMakeLists.txt).
#include "AddedSquaresPaths.h"
#include "SquarePyramidalLanes.h"

namespace pyramona::bench {

constexpr TLaneTuning kBefore{2, 4, 4};

bool IsSquarePyramidalAddedAvx2(std::int64_t candidate) {
    using FourLanes = std::uint64_t __attribute__((vector_size(32)));
    // Both tuning arguments are the same kBefore, so beyond the target instruction set only the
    // lane type distinguishes this instantiation from the two-lane one.
    return IsSquarePyramidalInLanes<FourLanes, TAddedSquares, kBefore, kBefore>(candidate);
}

}  // namespace pyramona::bench
