// The baseline vector path: built with the compiler's default instruction set, which on
// x86-64 includes SSE2.

#include "SquarePyramidalLanes.h"
#include "SquarePyramidalPaths.h"

namespace pyramona {

bool IsSquarePyramidalSse2(std::int64_t candidate) {
    using TwoLanes = std::uint64_t __attribute__((vector_size(16)));
    return IsSquarePyramidalInLanes<TwoLanes, 2, 4>(candidate);
}

}  // namespace pyramona
