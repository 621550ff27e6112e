// The two-lane vector path: built with the compiler's default instruction set, so that it runs
// wherever the program does. Its lanes are whatever 16-byte vectors that instruction set has:
// SSE2 on x86-64, NEON on arm64, VSX on ppc64el; where it has none (i386, armel, armhf, s390x,
// mips64el, riscv64 at Debian's baselines) the compiler spreads them over ordinary registers.

#include "SquarePyramidalLanes.h"
#include "SquarePyramidalPaths.h"

namespace pyramona {

bool IsSquarePyramidalTwoLanes(std::int64_t candidate) {
    using TwoLanes = std::uint64_t __attribute__((vector_size(16)));
    return IsSquarePyramidalInLanes<TwoLanes, 2, 4>(candidate);
}

}  // namespace pyramona
