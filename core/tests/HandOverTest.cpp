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
    const auto handOver = THandOver::Make(owner.Post());
    std::atomic<bool> returned{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        EXPECT_TRUE(handOver->Synchronize([&] {
            EXPECT_FALSE(returned) << "the worker must wait while the function runs";
            ranOn = std::this_thread::get_id();
        }));
        returned = true;
    });
    auto posted = owner.Take(20s);
    ASSERT_TRUE(posted);
    EXPECT_FALSE(returned);
    (*posted)();
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(HandOver, ReleaseFreesAWaitingWorkerAndRefusesLaterHandOvers) {
    TOwnerQueue owner;
    const auto handOver = THandOver::Make(owner.Post());
    bool ran = false;
    std::thread worker([&] { EXPECT_FALSE(handOver->Synchronize([&] { ran = true; })); });
    auto posted = owner.Take(20s);
    ASSERT_TRUE(posted);
    handOver->Release();
    worker.join();
    (*posted)();  // arrives late: must do nothing
    EXPECT_FALSE(ran);

    EXPECT_FALSE(handOver->Synchronize([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(owner.Pending(), 0U) << "nothing may be posted after Release";
}

TEST(HandOver, APostedCallOutlivingTheHandOverDoesNothing) {
    TOwnerQueue owner;
    auto handOver = THandOver::Make(owner.Post());
    std::thread worker([&] { handOver->Synchronize([] { FAIL() << "must not run"; }); });
    auto posted = owner.Take(20s);
    ASSERT_TRUE(posted);
    handOver->Release();
    worker.join();
    handOver.reset();
    (*posted)();
}

TEST(HandOver, AThrowingFunctionStillLetsTheWorkerGoOn) {
    TOwnerQueue owner;
    const auto handOver = THandOver::Make(owner.Post());
    std::thread worker([&] {
        EXPECT_TRUE(handOver->Synchronize([] { throw std::runtime_error("box failed"); }));
    });
    auto posted = owner.Take(20s);
    ASSERT_TRUE(posted);
    EXPECT_THROW((*posted)(), std::runtime_error);
    worker.join();
}

}  // namespace
}  // namespace pyramona
