#include "SquarePyramidalPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Count.h"
#include "Uint128.h"
#if defined(__x86_64__)
#include "X86Features.h"
#endif

namespace pyramona {
namespace {

// 1² + … + m² in closed form, for m ≥ 0, at 128 bits: independent of every path under test.
TUint128 SquarePyramidal(TUint128 m) {
    return m * (m + 1) * (m + m + 1) / 6;
}

bool IsSquarePyramidalByClosedForm(std::int64_t candidate) {
    if (candidate < 1) {
        return false;
    }
    const TUint128 target(static_cast<std::uint64_t>(candidate));
    TUint128 m(static_cast<std::uint64_t>(std::cbrt(3.0 * static_cast<double>(candidate))));
    while (m > 1 && SquarePyramidal(m) > target) {
        m -= 1;
    }
    while (SquarePyramidal(m) < target) {
        m += 1;
    }
    return SquarePyramidal(m) == target;
}

// The candidates every path is run on: every small one; each partial sum and its neighbours
// for the first 4,000 indices, which puts the first sum that reaches the candidate at every
// place within a pass of a path's loop and within the single vectors after it (192 terms at the
// most), and on either side of every pass's end; the same, a prime stride apart, over the
// whole range, and around the indices of 10⁹, 10¹², 10¹⁵ and 10¹⁸, where the paths' first count
// of terms comes from a cube root in floating point; the counts 9·j³, whose three times is a
// cube, for whose root that count is a whole number; the indices where a square outgrows 31 and
// 32 bits; and the top of the 64-bit range.
std::vector<std::int64_t> Candidates() {
    std::vector<std::int64_t> candidates;
    for (std::int64_t candidate = -3; candidate <= 100'000; ++candidate) {
        candidates.push_back(candidate);
    }
    std::vector<std::int64_t> indices;
    for (std::int64_t m = 1; m <= 4'000; ++m) {
        indices.push_back(m);
    }
    for (std::int64_t m = 4'001; m <= 3'024'616; m += 9'973) {
        indices.push_back(m);
    }
    for (const std::int64_t around : {1'442, 14'422, 144'225, 1'442'250}) {
        for (std::int64_t m = around - 3; m <= around + 3; ++m) {
            indices.push_back(m);
        }
    }
    for (const std::int64_t m :
         {46'340, 46'341, 65'535, 65'536, 65'537, 1'000'000, 3'024'615, 3'024'616}) {
        indices.push_back(m);
    }
    for (std::int64_t j = 1; j <= 1'000'000; j = j * 2 + 1) {
        const std::int64_t cube = 9 * j * j * j;
        candidates.insert(candidates.end(), {cube - 1, cube, cube + 1});
    }
    for (const std::int64_t m : indices) {
        const auto sum = static_cast<std::int64_t>(SquarePyramidal(static_cast<std::uint64_t>(m)));
        candidates.insert(candidates.end(), {sum - 1, sum, sum + 1});
    }
    constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
    const auto largest = static_cast<std::int64_t>(SquarePyramidal(3'024'616));
    candidates.insert(candidates.end(), {largest + 2, largest + (kInt64Max - largest) / 2,
                                         kInt64Max - 1, kInt64Max, kInt64Min, kInt64Min + 1});
    return candidates;
}

// Every path this build has, by name; each is run where the processor has it, and skipped,
// with the reason, where it has not.
std::vector<std::string> PathsOfThisBuild() {
    std::vector<std::string> names{"one by one", kTwoLanesName};
#if defined(__x86_64__)
    names.insert(names.end(), {"avx2", "avx512"});
#endif
    return names;
}

class EachPath : public testing::TestWithParam<std::string> {};

TEST_P(EachPath, AgreesWithTheOneByOneLoopAndTheClosedForm) {
    const std::vector<TSquarePyramidalPath> paths = SquarePyramidalPathsOfThisProcessor();
    const auto path = std::find_if(paths.begin(), paths.end(), [](const TSquarePyramidalPath& p) {
        return p.FName == GetParam();
    });
    if (path == paths.end()) {
        GTEST_SKIP() << "this processor, or the system, does not run the " << GetParam()
                     << " path: "
                     << (GetParam() == "avx512"
                             ? "it needs AVX-512F and IFMA, and 512-bit registers the system saves"
                             : "it needs AVX2");
    }
    for (const std::int64_t candidate : Candidates()) {
        const bool expected = IsSquarePyramidalByClosedForm(candidate);
        ASSERT_EQ(IsSquarePyramidalOneByOne(candidate), expected) << "candidate " << candidate;
        ASSERT_EQ(path->FIsSquarePyramidal(candidate), expected)
            << "path " << path->FName << ", candidate " << candidate;
    }
}

INSTANTIATE_TEST_SUITE_P(SquarePyramidalPaths, EachPath, testing::ValuesIn(PathsOfThisBuild()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Under an emulated processor the test's command names the path that processor must get
// (PYRAMONA_EXPECTED_PATH); otherwise the processor's own features say.
TEST(SquarePyramidalPaths, TheChosenPathIsTheFastestThisProcessorRunsWell) {
    const char* named = std::getenv("PYRAMONA_EXPECTED_PATH");
#if defined(__x86_64__)
    const std::string expected = named                                             ? named
                                 : TakesTheAvx512Path(ThisProcessorsX86Features()) ? "avx512"
                                 : __builtin_cpu_supports("avx2")                  ? "avx2"
                                                                                   : "sse2";
#else
    const std::string expected = named ? named : kTwoLanesName;
#endif
    EXPECT_EQ(ChosenSquarePyramidalPath().FName, expected);
}

}  // namespace
}  // namespace pyramona
