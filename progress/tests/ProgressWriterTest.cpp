#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Errors.h"
#include "PathText.h"
#include "ProgressWriterFixture.h"
#include "WaitUntil.h"

namespace pyramona {
namespace {

using namespace std::chrono_literals;
using test_support::WaitUntil;

// Checkpoints come on the writer's own clock, with nothing asked of it, and only for a count
// that differs from the file's.
TEST_F(ProgressWriterTest, CheckpointsComeOnItsOwnClock) {
    const auto writer = Writer(500);
    writer->StartCheckpoints(10ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(File())) << "the file holds the count already";
    FCount = 501;
    EXPECT_TRUE(WaitUntil([&] { return Stored() == 501; }));
    EXPECT_EQ(FFailures, 0);
}

// A file that could not be read is never written over; the end's save says so, once, and only
// to the first caller; a checkpoint asked for fails without a write.
TEST_F(ProgressWriterTest, AFileThatCouldNotBeReadIsNeverWrittenOver) {
    const auto writer = Writer(std::nullopt, File());
    writer->StartCheckpoints(5ms);
    EXPECT_FALSE(writer->CheckpointNow(1s));
    const std::exception_ptr failure = writer->SaveAtEnd(kNoRetries);
    ASSERT_NE(failure, nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const EIniFileError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + PathText(File()));
    }
    EXPECT_EQ(writer->SaveAtEnd(kNoRetries), nullptr);
    EXPECT_FALSE(fs::exists(File()));
}

// Of a run of failed checkpoints only the first is told; one that succeeds ends the run.
TEST_F(ProgressWriterTest, FailedCheckpointsAreToldOncePerRun) {
    fs::create_directories(File());  // no save can replace a folder
    const auto writer = Writer(std::nullopt);
    for (int checkpoint = 0; checkpoint < 3; ++checkpoint) {
        EXPECT_FALSE(writer->CheckpointNow(5s));
        ++FCount;
    }
    EXPECT_EQ(FFailures, 1);
    fs::remove(File());
    EXPECT_TRUE(writer->CheckpointNow(5s));
    fs::remove(File());
    fs::create_directories(File());
    ++FCount;
    EXPECT_FALSE(writer->CheckpointNow(5s));
    EXPECT_EQ(FFailures, 2);
    fs::remove(File());
}

// A save held up by another program is tried again, each wait twice the one before, and saves
// the count reached by then: here the end's, within a deadline it never reaches.
TEST_F(ProgressWriterTest, AHeldSaveIsTriedAgainWithGrowingWaits) {
    const auto writer = Writer(500);
    FCount = 600;
    FHeldTries = 5;
    EXPECT_EQ(writer->SaveAtEnd(Clock::now() + 10s), nullptr);
    EXPECT_EQ(Stored(), 600);
    const std::vector<Clock::time_point> tries = Tries();
    ASSERT_EQ(tries.size(), 6U);
    auto wait = TProgressWriter::kFirstRetryWait;
    for (std::size_t at = 1; at < tries.size(); ++at, wait *= 2) {
        EXPECT_GE(tries[at] - tries[at - 1], wait) << "the wait before try " << at;
    }
}

// The end's save, held up past its deadline, tries once more at it and then fails with what
// held it, leaving the file as it was; nothing is tried after it.
TEST_F(ProgressWriterTest, TheEndsHeldSaveFailsAtItsDeadline) {
    const auto writer = Writer(500);
    FCount = 600;
    FHeldTries = 1'000'000;
    const Clock::time_point deadline = Clock::now() + 300ms;
    const std::exception_ptr failure = writer->SaveAtEnd(deadline);
    const Clock::time_point returned = Clock::now();
    ASSERT_NE(failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failure), EIniFileHeld);
    EXPECT_GE(Tries().back(), deadline);
    EXPECT_LT(returned - deadline, 500ms) << "the end's save tried on past its deadline";
    const std::size_t tried = Tries().size();
    EXPECT_GE(tried, 4U);
    EXPECT_FALSE(writer->CheckpointNow(1s));
    EXPECT_EQ(Tries().size(), tried);
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(FFailures, 0);
}

// A checkpoint held up is tried again in the background until the next one is due, and its
// failure is told only then, once for the whole run of held checkpoints; a holder that lets go
// meanwhile has the checkpoint saved and nothing told.
TEST_F(ProgressWriterTest, AHeldCheckpointIsTriedUntilTheNextIsDueAndToldOnlyThen) {
    const struct {
        const char* name;
        int heldTries;
        int told;
    } cases[] = {
        {"a holder that lets go within the checkpoint's retries", 3, 0},
        {"a holder that stays", 1'000'000, 1},
    };
    constexpr auto kInterval = 400ms;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        FFailures = 0;
        FHeldTries = each.heldTries;
        {
            const std::lock_guard<std::mutex> lock(FTriesMutex);
            FTries.clear();
        }
        const auto writer = Writer(500);
        FCount = 501;
        writer->StartCheckpoints(kInterval);
        ASSERT_TRUE(WaitUntil([&] { return !Tries().empty(); }));
        const Clock::time_point first = Tries().front();
        if (each.told == 0) {
            EXPECT_TRUE(WaitUntil([&] { return Stored() == 501; }));
            std::this_thread::sleep_for(kInterval * 2);
        } else {
            ASSERT_TRUE(WaitUntil([&] { return FFailures > 0; }));
            EXPECT_GE(Clock::now() - first, kInterval * 3 / 4) << "told before the next was due";
            EXPECT_GE(Tries().size(), 4U);
            // Further held checkpoints are the same run: not told again.
            std::this_thread::sleep_for(kInterval * 3);
            FHeldTries = 0;
            EXPECT_TRUE(WaitUntil([&] { return Stored() == 501; }));
        }
        EXPECT_EQ(FFailures, each.told);
        fs::remove(File());
    }
}

// The end's save asked while a checkpoint waits to be tried again starts at once: the
// checkpoint's retries stop, untold, and the end's save writes the count reached.
TEST_F(ProgressWriterTest, AnEndDuringAHeldCheckpointsRetriesIsNotHeldUpByThem) {
    const auto writer = Writer(500);
    FCount = 501;
    FHeldTries = 1'000'000;
    writer->StartCheckpoints(2s);
    // Six tries in, the checkpoint's next wait is 800 ms.
    ASSERT_TRUE(WaitUntil([&] { return Tries().size() >= 6; }, 15s));
    FHeldTries = 0;
    FCount = 502;
    const Clock::time_point asked = Clock::now();
    EXPECT_EQ(writer->SaveAtEnd(asked + 4s), nullptr);
    EXPECT_LT(Clock::now() - asked, 400ms) << "the end's save waited for the checkpoint's retry";
    EXPECT_EQ(Stored(), 502);
    EXPECT_EQ(FFailures, 0);
}

}  // namespace
}  // namespace pyramona
