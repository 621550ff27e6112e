#include "ProgressKeeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "Errors.h"
#include "ProgressFile.h"
#include "WaitUntil.h"

namespace pyramona {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The keeper's rules, whatever the system: each test's keeper loads the work.ini beside the test
// program (none), and writes through a save of the test's own, which may fail.
class ProgressKeeperTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::remove_all(ProgressFilePath().value()); }
    void TearDown() override {
        FKeeper.reset();
        fs::remove_all(ProgressFilePath().value());
    }

    // A keeper of FCount, its checkpoints every `interval`, whose saves fail while FFailing.
    void Keep(bool withWake, std::function<bool()> sessionEnded = {},
              std::chrono::milliseconds interval = kCheckpointInterval) {
        TKeeperMechanisms mechanisms;
        if (withWake) {
            mechanisms.wake = [this] { ++FWakes; };
        }
        mechanisms.sessionEnded = std::move(sessionEnded);
        mechanisms.save = [this](std::int64_t count) {
            if (FFailing) {
                throw EIniFileError("Unable to write to the test's file");
            }
            FSaved = count;
        };
        FKeeper = std::make_unique<TProgressKeeper>(
            FCount, interval, [this](const std::exception&) { ++FShown; },
            [this](std::chrono::milliseconds wait) {
                FStopWait = wait;
                ++FStops;
            },
            std::move(mechanisms));
        FCount = FKeeper->Load();
    }

    std::atomic<std::int64_t> FCount{0};
    std::atomic<bool> FFailing{false};
    std::atomic<std::int64_t> FSaved{-1};
    std::atomic<int> FWakes{0};
    std::atomic<int> FShown{0};
    std::atomic<int> FStops{0};
    std::chrono::milliseconds FStopWait{0};
    std::unique_ptr<TProgressKeeper> FKeeper;
};

// A failed end's save is thrown, for the error box, only at the user's close; after the
// session's end (by the system's signal or its message) or with the display gone it is not. Only
// the session's end stops the search first, waiting for it as long as the bound allows.
TEST_F(ProgressKeeperTest, AFailedEndsSaveIsThrownOnlyAtTheUsersClose) {
    const struct {
        const char* name;
        TEnd end;
        bool signalled;
        bool thrown;
        int stops;
    } cases[] = {
        {"the user's close", TEnd::WindowGone, false, true, 0},
        {"the window gone after a session signal", TEnd::WindowGone, true, false, 0},
        {"the session's end", TEnd::SessionEnd, false, false, 1},
        {"the display gone", TEnd::DisplayGone, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FStops = 0;
        Keep(true, [&] { return c.signalled; });
        FFailing = true;
        bool thrown = false;
        try {
            FKeeper->SaveAtEnd(c.end);
        } catch (const EIniFileError&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(FStops, c.stops);
        if (c.stops > 0) {
            EXPECT_EQ(FStopWait, kSearchStopWait);
        }
        FKeeper.reset();
    }
}

// The end's save writes the count reached, once; a later end's save writes nothing new.
TEST_F(ProgressKeeperTest, TheSessionsEndSavesTheCountReachedAndTheCloseAfterItNothingNew) {
    Keep(true);
    FCount = 1234;
    FKeeper->SaveAtEnd(TEnd::SessionEnd);
    EXPECT_EQ(FSaved, 1234);
    FCount = 1300;
    FKeeper->SaveAtEnd(TEnd::WindowGone);
    EXPECT_EQ(FSaved, 1234);
}

// A failed checkpoint wakes the window's thread, which shows it once; once the session has
// ended, nobody may be there, and it is not shown, nor woken for.
TEST_F(ProgressKeeperTest, AFailedCheckpointIsShownOnTheWindowsThreadUntilTheSessionEnds) {
    std::atomic<bool> ended{false};
    Keep(
        true, [&] { return ended.load(); }, 20ms);
    FFailing = true;
    FCount = 10;
    FKeeper->StartCheckpoints();
    ASSERT_TRUE(test_support::WaitUntil([&] { return FWakes > 0; }));
    FKeeper->ShowFailedCheckpoint();
    FKeeper->ShowFailedCheckpoint();
    EXPECT_EQ(FShown, 1) << "one box for the failure, however often the window's thread looks";

    FFailing = false;
    FCount = 11;
    ASSERT_TRUE(test_support::WaitUntil([&] { return FSaved == 11; }));
    const int wakes = FWakes;
    ended = true;
    FFailing = true;
    FCount = 12;
    std::this_thread::sleep_for(200ms);  // ten checkpoints' time
    FKeeper->ShowFailedCheckpoint();
    EXPECT_EQ(FWakes, wakes) << "woken after the session's end";
    EXPECT_EQ(FShown, 1) << "a box after the session's end";
}

}  // namespace
}  // namespace pyramona
