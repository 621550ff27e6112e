/*
 * Checks the two decisions about the AVX-512 path on a fixed table of feature sets. Nothing here
 * asks the processor, so the results do not depend on the machine that runs the test.
 */
#include "X86Features.h"

#include <gtest/gtest.h>

namespace pyramona {
namespace {

// FTakes can be true only where FRuns is, since taking the path requires that it runs.
struct TProcessorCase {
    const char* FProcessor;
    TX86Features FFeatures;
    bool FRuns;   // RunsTheAvx512Path
    bool FTakes;  // TakesTheAvx512Path
};

// {Intel, AVX-512F and IFMA, 512-bit state saved, AVX-VNNI}, as each processor reports them.
constexpr TProcessorCase kProcessors[] = {
    {"Skylake-SP (AVX-512F, no IFMA)", {true, false, true, false}, false, false},
    {"Ice Lake-SP (lowers its clock)", {true, true, true, false}, true, false},
    {"Sapphire Rapids (AVX-VNNI too)", {true, true, true, true}, true, true},
    {"Zen 4", {false, true, true, false}, true, true},
    {"Zen 5", {false, true, true, true}, true, true},
    {"Zen 4 under a system that does not save zmm", {false, true, false, false}, false, false},
    {"Sapphire Rapids likewise", {true, true, false, true}, false, false},
};

// Ice Lake-SP separates the two answers: it has IFMA and saved registers, so the path runs, but
// being Intel without AVX-VNNI it is not taken.
TEST(X86Features, TheAvx512PathRunsWhereTheSystemSavesItsRegistersAndIsTakenWhereItKeepsTheClock) {
    for (const TProcessorCase& c : kProcessors) {
        EXPECT_EQ(RunsTheAvx512Path(c.FFeatures), c.FRuns) << c.FProcessor;
        EXPECT_EQ(TakesTheAvx512Path(c.FFeatures), c.FTakes) << c.FProcessor;
    }
}

}  // namespace
}  // namespace pyramona
