// The AVX2 vector path. This file alone is built with -mavx2 (see CMakeLists.txt); nothing in
// it may run before the processor has been found to have AVX2.

#include "SquarePyramidalLanes.h"
#include "SquarePyramidalPaths.h"

namespace pyramona {

bool IsSquarePyramidalAvx2(std::int64_t candidate) {
    using FourLanes = std::uint64_t __attribute__((vector_size(32)));
    return IsSquarePyramidalInLanes<FourLanes, 2, 4>(candidate);
}

}  // namespace pyramona
