#include "CalcThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "Count.h"
#include "OwnPriority.h"
#include "OwnerThread.h"
#include "WaitUntil.h"

namespace pyramona {
namespace {

using namespace std::chrono_literals;
using test_support::TOwnerQueue;
using test_support::WaitUntil;

// FThread is declared last and so destroyed first, while the queue and the counter its callbacks
// point to still exist.
class CalcThreadTest : public ::testing::Test {
  protected:
    TOwnerQueue FOwner;
    std::atomic<int> FDialogs{0};
    std::unique_ptr<TCalcThread> FThread =
        std::make_unique<TCalcThread>(FOwner.Wake(), [this] { ++FDialogs; });

    void StartAt(std::int64_t count) {
        FThread->FCount = count;
        FThread->Start();
    }
};

TEST_F(CalcThreadTest, FromOneOrBelowTheSearchStopsAtOneAndWaitsForTheDialog) {
    for (const std::int64_t start : {1, 0, -5}) {
        SCOPED_TRACE(start);
        FDialogs = 0;
        FThread = std::make_unique<TCalcThread>(FOwner.Wake(), [this] {
            EXPECT_FALSE(FThread->Finished()) << "the worker must wait while the dialog is up";
            ++FDialogs;
        });
        StartAt(start);
        // Taking the wake-up shows that the worker has reached the hand-over, and leaves the queue
        // empty, so the Pending check at the end would reveal a second one.
        ASSERT_TRUE(FOwner.Take(20s));
        EXPECT_FALSE(FThread->Finished());
        FThread->RunHandedOver();
        EXPECT_EQ(FDialogs, 1);
        EXPECT_TRUE(WaitUntil([&] { return FThread->Finished(); }));
        EXPECT_EQ(FThread->FCount, 1);
        EXPECT_EQ(FOwner.Pending(), 0U);
    }
}

TEST_F(CalcThreadTest, FromTwoItSearchesOnUntilAStopEndsItWithoutADialog) {
    StartAt(2);
    ASSERT_TRUE(WaitUntil([&] { return FThread->FCount > 100'000; }));
    EXPECT_FALSE(FThread->Finished());
    FThread->Terminate();
    ASSERT_TRUE(WaitUntil([&] { return FThread->Finished(); }));
    // Read only after Finished holds: before that the worker could still raise the count between
    // two reads.
    const std::int64_t last = FThread->FCount;
    EXPECT_GT(last, 100'000);
    EXPECT_EQ(FOwner.Pending(), 0U);
    EXPECT_EQ(FDialogs, 0);
}

// The stop that a session's save waits for: once it returns true, the count stays where it is,
// whether the worker was searching, waiting with a solution in the hand-over, or never started.
TEST_F(CalcThreadTest, AStopThatWaitsReturnsOnceTheCountNoLongerChanges) {
    const struct {
        const char* name;
        std::int64_t start;
        bool started;
    } cases[] = {
        {"searching", 2, true}, {"a solution handed over", 1, true}, {"never started", 2, false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        FThread = std::make_unique<TCalcThread>(FOwner.Wake(), [this] { ++FDialogs; });
        FThread->FCount = each.start;
        if (each.started) {
            FThread->Start();
            // Starting at 2 the count passes 1000; starting at 1 it stays at 1 and the pending
            // wake-up ends the wait instead.
            ASSERT_TRUE(WaitUntil([&] { return FThread->FCount > 1000 || FOwner.Pending() > 0; }));
        }
        ASSERT_TRUE(FThread->TerminateAndWait(20s));
        const std::int64_t stopped = FThread->FCount;
        // Gives a worker that was still running time to move the count and so fail the comparison.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(FThread->FCount, stopped);
        FThread.reset();  // frees a worker waiting in the hand-over
        // Removes the wake-up left by the handed-over case, so that it is not counted in the next
        // one; the other cases leave none, hence the zero timeout and the ignored result.
        FOwner.Take(0s);
    }
    EXPECT_EQ(FDialogs, 0);
}

TEST_F(CalcThreadTest, AStopBeforeTheStartLeavesTheCountAlone) {
    FThread->FCount = 500;
    FThread->Terminate();
    EXPECT_EQ(FThread->FCount, 500);
    EXPECT_FALSE(FThread->Finished()) << "the body must not run before the start";
    FThread->Start();
    ASSERT_TRUE(WaitUntil([&] { return FThread->Finished(); }));
    EXPECT_EQ(FThread->FCount, 500) << "only the loaded count is tested";
    EXPECT_EQ(FOwner.Pending(), 0U);
}

TEST_F(CalcThreadTest, AtTheTopOfTheRangeTheSearchEndsWithoutOverflow) {
    // The first start leaves three steps to the top, the second none; one step too many in either
    // would overflow the signed count.
    for (const std::int64_t start : {kInt64Max - 3, kInt64Max}) {
        SCOPED_TRACE(start);
        FThread = std::make_unique<TCalcThread>(FOwner.Wake(), [this] { ++FDialogs; });
        StartAt(start);
        ASSERT_TRUE(WaitUntil([&] { return FThread->Finished(); }));
        EXPECT_EQ(FThread->FCount, kInt64Max);
        EXPECT_EQ(FOwner.Pending(), 0U);
    }
}

TEST_F(CalcThreadTest, LowerPriorityPutsOnlyTheWorkerAtTheIdlePriority) {
    using test_support::OwnPriority;
    const int ownerPriority = OwnPriority();
    std::atomic<int> workerPriority{-100};
    // The wake function runs on the worker's thread, so OwnPriority reads the worker's priority
    // there. The start at 1 makes that call come at once, and -100 marks that it has not come yet.
    FThread = std::make_unique<TCalcThread>([&] { workerPriority = OwnPriority(); }, [] {});
    FThread->SetPriority(TThreadPriority::Lower);
    StartAt(1);
    ASSERT_TRUE(WaitUntil([&] { return workerPriority != -100; }));
    EXPECT_EQ(workerPriority, test_support::kLoweredPriority);
    EXPECT_EQ(OwnPriority(), ownerPriority) << "the owner's thread keeps its priority";
    FThread.reset();
}

// The owner may go away while the worker waits in the hand-over: the worker is let go, ends,
// and then releases what it used, with the dialog never shown.
TEST_F(CalcThreadTest, DestroyingTheOwnersHandleReleasesAWaitingWorker) {
    auto released = std::make_shared<std::atomic<bool>>(false);
    // A shared_ptr runs its deleter even for a null pointer, once its last copy is gone. The
    // marker is moved into the dialog callback, so the flag turns true only when that callback has
    // been destroyed.
    std::shared_ptr<void> marker(nullptr, [released](void*) { *released = true; });
    FThread = std::make_unique<TCalcThread>(FOwner.Wake(),
                                            [this, marker = std::move(marker)] { ++FDialogs; });
    StartAt(1);
    ASSERT_TRUE(FOwner.Take(20s));
    FThread.reset();
    EXPECT_TRUE(WaitUntil([&] { return released->load(); }));
    EXPECT_EQ(FDialogs, 0);
}

TEST(RunSearch, TestsEveryValueUpToTheLastOrTheStopAndReportsASolution) {
    const struct {
        std::int64_t start;
        std::int64_t last;
        bool stop;
        std::int64_t end;
        int solutions;
    } cases[] = {
        {2, 100, false, 100, 0},
        {50, 50, false, 50, 0},
        {-3, 100, false, 1, 1},
        {1, 1, false, 1, 1},
        // A pending stop ends the search after the value under test, which is still reported
        // when it passes both tests.
        {2, 100, true, 2, 0},
        {1, 100, true, 1, 1},
    };
    // A solution ends the search as well: from -3 the count stops at 1, far below the last value
    // of 100, with one report.
    for (const auto& c : cases) {
        std::atomic<std::int64_t> count{c.start};
        const std::atomic<bool> stop{c.stop};
        int solutions = 0;
        RunSearch(
            count, stop, [&] { ++solutions; }, c.last);
        EXPECT_EQ(count, c.end) << "start " << c.start << ", last " << c.last << ", stop "
                                << c.stop;
        EXPECT_EQ(solutions, c.solutions)
            << "start " << c.start << ", last " << c.last << ", stop " << c.stop;
    }
}

}  // namespace
}  // namespace pyramona
