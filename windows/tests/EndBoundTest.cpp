#include "EndBound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "ProgressKeeper.h"
#include "WaitUntil.h"

namespace pyramona {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A clock of 1 s, and when it called its overdue.
struct TTimedClock {
    std::atomic<bool> called{false};
    Clock::time_point calledAt;
    TEndClock clock{1000ms, [this] {
                        calledAt = Clock::now();
                        called = true;
                    }};
};

// The deadline is the first end's: a second end 800 ms later does not move it (it would come
// at 1800 ms), a lift takes back a close's deadline and not a session's end's, and a session's
// end after a lifted close sets one of its own. Each bound lies halfway between sound and faulty.
TEST(EndClock, KeepsTheFirstEndsDeadlineAndLiftsOnlyAClosesOne) {
    {
        TTimedClock timed;
        const Clock::time_point armed = Clock::now();
        timed.clock.Arm(true);
        std::this_thread::sleep_for(800ms);
        timed.clock.Arm(false);
        ASSERT_TRUE(test_support::WaitUntil([&] { return timed.called.load(); }));
        EXPECT_GE(timed.calledAt - armed, 1000ms) << "overdue before the bound";
        EXPECT_LT(timed.calledAt - armed, 1400ms) << "a later end moved the deadline";
    }
    {
        TTimedClock timed;
        timed.clock.Arm(true);
        timed.clock.Lift();
        std::this_thread::sleep_for(1500ms);
        EXPECT_FALSE(timed.called) << "a lifted close's deadline still came";
        const Clock::time_point armed = Clock::now();
        timed.clock.Arm(false);
        timed.clock.Lift();
        ASSERT_TRUE(test_support::WaitUntil([&] { return timed.called.load(); }))
            << "a session's end's deadline was lifted";
        EXPECT_GE(timed.calledAt - armed, 1000ms);
    }
}

// A close whose save is held up (a disk that does not come back) ends the process within the
// bound, with exit status 1 and its line, as the Linux program's alarm does.
TEST(EndBoundDeathTest, ACloseWhoseSaveIsHeldUpEndsWithinTheBound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<std::int64_t> count{0};
            TKeeperMechanisms mechanisms;
            mechanisms.save = [](std::int64_t) {
                std::mutex never;
                std::condition_variable held;
                std::unique_lock<std::mutex> lock(never);
                held.wait(lock, [] { return false; });
            };
            TProgressKeeper keeper(
                count, kCheckpointInterval, [](const std::exception&) {},
                [](std::chrono::milliseconds) {}, std::move(mechanisms));
            count = keeper.Load() + 1;
            EndWithinTheBound(TEndCause::Close);
            keeper.SaveAtEnd(TEnd::WindowGone);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "closing took too long");
}

}  // namespace
}  // namespace pyramona
