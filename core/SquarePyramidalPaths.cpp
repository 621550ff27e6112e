#include "SquarePyramidalPaths.h"

#include <cstring>

#include "FigurateBounds.h"
#if defined(__x86_64__)
#include "X86Features.h"
#endif

namespace pyramona {

bool IsSquarePyramidalOneByOne(std::int64_t candidate) {
    if (candidate > kLargestSquarePyramidal) {
        return false;
    }
    // The terms k² = 1, 4, 9, … are formed at 64 bits, each from the one before it:
    // (k+1)² = k² + (2k+1). That keeps the multiplication out of the loop, which then costs
    // little more than the addition to the running sum itself.
    std::int64_t sum = 0;
    std::int64_t square = 1;
    std::int64_t nextOdd = 3;
    do {
        sum += square;
        square += nextOdd;
        nextOdd += 2;
    } while (sum < candidate);
    return sum == candidate;
}

std::vector<TSquarePyramidalPath> SquarePyramidalPathsOfThisProcessor() {
    std::vector<TSquarePyramidalPath> paths{{"one by one", IsSquarePyramidalOneByOne},
                                            {kTwoLanesName, IsSquarePyramidalTwoLanes}};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
        paths.push_back({"avx2", IsSquarePyramidalAvx2});
    }
    if (RunsTheAvx512Path(ThisProcessorsX86Features())) {
        paths.push_back({"avx512", IsSquarePyramidalAvx512});
    }
#endif
    return paths;
}

const TSquarePyramidalPath& ChosenSquarePyramidalPath() {
    static const TSquarePyramidalPath chosen = [] {
        std::vector<TSquarePyramidalPath> paths = SquarePyramidalPathsOfThisProcessor();
#if defined(__x86_64__)
        if (std::strcmp(paths.back().FName, "avx512") == 0 &&
            !TakesTheAvx512Path(ThisProcessorsX86Features())) {
            paths.pop_back();
        }
#endif
        return paths.back();
    }();
    return chosen;
}

}  // namespace pyramona
