/*
 * Passes the pyramidal test to the chosen path, and decides the tetrahedral one by adding up
 * triangular numbers, each summed afresh, until the total reaches the candidate.
 */
#include "NumberTests.h"

#include <cstdint>

#include "Count.h"
#include "FigurateBounds.h"
#include "SquarePyramidalPaths.h"

namespace pyramona {
namespace {

// Its sum is 9'223'372'034'707'292'160; the next term, 4'294'967'296, would take it past
// INT64_MAX.
constexpr std::int64_t kLargestTriangularIndex = 4'294'967'295;

}  // namespace

bool IsSquarePyramidal(std::int64_t candidate) {
    return ChosenSquarePyramidalPath().FIsSquarePyramidal(candidate);
}

std::int64_t TriangularNumber(std::int64_t n) {
    if (n > kLargestTriangularIndex) {
        return kInt64Max;
    }
    std::int64_t result = 0;
    while (n > 0) {
        result += n;
        --n;
    }
    return result;
}

bool IsTetrahedral(std::int64_t candidate) {
    if (candidate > kLargestTetrahedral) {
        return false;
    }
    std::int64_t sum = 0;
    std::int32_t k = 1;
    do {
        sum += TriangularNumber(k);
        ++k;
    } while (sum < candidate);
    return sum == candidate;
}

}  // namespace pyramona
