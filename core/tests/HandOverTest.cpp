/*
 * Checks the hand-over between a worker, which blocks in Synchronize, and its owner, which is
 * woken and later calls RunPending or Release. The test thread is the owner, and taking the
 * wake-up from TOwnerQueue tells it that the worker has handed its function over.
 */
#include "HandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "OwnerThread.h"

namespace pyramona {
namespace {

using namespace std::chrono_literals;
using test_support::TOwnerQueue;

TEST(HandOver, RunsTheFunctionOnTheOwnersThreadAndWaitsForIt) {
    TOwnerQueue owner;
    const auto handOver = THandOver::Make(owner.Wake());
    std::atomic<bool> returned{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        EXPECT_TRUE(handOver->Synchronize([&] {
            EXPECT_FALSE(returned) << "the worker must wait while the function runs";
            ranOn = std::this_thread::get_id();
        }));
        returned = true;
    });
    ASSERT_TRUE(owner.Take(20s));
    // The wake-up alone must not let the worker go on; only RunPending does.
    EXPECT_FALSE(returned);
    handOver->RunPending();
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(HandOver, ReleaseFreesAWaitingWorkerAndRefusesLaterHandOvers) {
    TOwnerQueue owner;
    const auto handOver = THandOver::Make(owner.Wake());
    bool ran = false;
    std::thread worker([&] { EXPECT_FALSE(handOver->Synchronize([&] { ran = true; })); });
    // Waiting for the wake-up first makes sure that Release meets a function already handed over,
    // and not a Synchronize still to come.
    ASSERT_TRUE(owner.Take(20s));
    handOver->Release();
    worker.join();
    handOver->RunPending();  // woken too late: must do nothing
    EXPECT_FALSE(ran);

    EXPECT_FALSE(handOver->Synchronize([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(owner.Pending(), 0U) << "nobody may be woken after Release";
}

TEST(HandOver, AThrowingFunctionStillLetsTheWorkerGoOn) {
    TOwnerQueue owner;
    const auto handOver = THandOver::Make(owner.Wake());
    std::thread worker([&] {
        // The exception surfaces on the owner's thread, out of RunPending, while the worker still
        // gets true, because its function was run.
        EXPECT_TRUE(handOver->Synchronize([] { throw std::runtime_error("box failed"); }));
    });
    ASSERT_TRUE(owner.Take(20s));
    EXPECT_THROW(handOver->RunPending(), std::runtime_error);
    worker.join();
}

}  // namespace
}  // namespace pyramona
