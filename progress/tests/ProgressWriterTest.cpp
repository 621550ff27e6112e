#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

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
    const std::exception_ptr failure = writer->SaveAtEnd();
    ASSERT_NE(failure, nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const EIniFileError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + PathText(File()));
    }
    EXPECT_EQ(writer->SaveAtEnd(), nullptr);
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

}  // namespace
}  // namespace pyramona
