#include "ProgressWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Errors.h"
#include "FSyncHeld.h"
#include "FileBytes.h"
#include "ProgressFile.h"
#include "TemporaryDirectory.h"
#include "WaitUntil.h"

namespace pyramona {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::TFSyncHeld;
using test_support::WaitUntil;

// Each test's writer saves into a folder of the test's own.
class ProgressWriterTest : public ::testing::Test {
  protected:
    fs::path File() const { return FFolder.Path() / "work.ini"; }
    std::int64_t Stored() const { return fs::exists(File()) ? LoadCount(File()) : -1; }
    // A writer of FCount into File(), which the file holds as `onDisk`; each write made is counted.
    std::unique_ptr<TProgressWriter> Writer(std::optional<std::int64_t> onDisk,
                                            std::optional<fs::path> unreadFile = std::nullopt,
                                            int wakeFd = -1,
                                            TProgressWriter::TFreezeCount freezeCount = {}) {
        return std::make_unique<TProgressWriter>(
            FCount, onDisk, std::move(unreadFile), [this](std::exception_ptr) { ++FFailures; },
            wakeFd, std::move(freezeCount),
            [this](std::int64_t count) {
                SaveCount(File(), count);
                ++FWrites;
            });
    }

    const test_support::TTemporaryDirectory FFolder{"pyramona-writer-"};
    std::atomic<std::int64_t> FCount{500};
    std::atomic<int> FFailures{0};
    std::atomic<int> FWrites{0};
};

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

// A checkpoint stuck on the disk: no second write is stacked on it, a bounded wait for a
// checkpoint returns at its bound, and the end's save waits for the stuck write and then writes
// the count reached, so that an older count never lands last.
TEST_F(ProgressWriterTest, TheEndsSaveWaitsForAStuckCheckpointAndComesLast) {
    TFSyncHeld disk;
    const auto writer = Writer(std::nullopt);
    writer->StartCheckpoints(5ms);
    ASSERT_TRUE(WaitUntil([&] { return disk.Held() == 1; }));
    FCount = 700;
    EXPECT_FALSE(writer->CheckpointNow(100ms)) << "the disk still holds the first write";
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(disk.Held(), 1) << "no write is stacked on the stuck one";

    auto end = std::async(std::launch::async, [&] { return writer->SaveAtEnd(); });
    EXPECT_EQ(end.wait_for(200ms), std::future_status::timeout)
        << "the end's save must wait for the write under way";
    disk.Release();
    EXPECT_EQ(end.get(), nullptr);
    EXPECT_EQ(Stored(), 700);
    FCount = 800;
    EXPECT_FALSE(writer->CheckpointNow(1s)) << "nothing is written after the end's save";
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Stored(), 700);
}

// A second end from another thread (Qt's own exit after a lost display, while the window
// closes) waits for the first end's save, held up on the disk, and returns only once the file
// holds the count: returning earlier would let the process end during the save.
TEST_F(ProgressWriterTest, ASecondEndFromAnotherThreadReturnsOnlyOnceTheFileHoldsTheCount) {
    TFSyncHeld disk;
    const auto writer = Writer(500);
    FCount = 600;
    auto first = std::async(std::launch::async, [&] { return writer->SaveAtEnd(); });
    ASSERT_TRUE(WaitUntil([&] { return disk.Held() == 1; }));
    auto second = std::async(std::launch::async, [&] {
        EXPECT_EQ(writer->SaveAtEnd(), nullptr);
        return Stored();
    });
    EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout)
        << "the second end returned while the first end's save was held up";
    disk.Release();
    EXPECT_EQ(second.get(), 600) << "the second end returned before the file held the count";
    EXPECT_EQ(first.get(), nullptr);
}

// A readable descriptor (a session signal's pipe) has the count frozen and then saved at once,
// without the clock and without anyone waiting for it, even where the file holds it already; the
// end's save then writes only a count that has changed since.
TEST_F(ProgressWriterTest, ADescriptorThatBecomesReadableHasTheFrozenCountSavedOnce) {
    const struct {
        const char* name;
        std::int64_t frozenAt;
        std::int64_t atTheEnd;
        int writes;
    } cases[] = {
        {"the search's last count, reached as it stops", 501, 501, 1},
        {"the count the file holds", 500, 500, 1},
        {"a count that moved on all the same", 501, 502, 2},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        FCount = 500;
        FWrites = 0;
        {
            std::atomic<bool> frozen{false};
            const auto writer = Writer(500, std::nullopt, pipe[0], [&] {
                FCount = each.frozenAt;
                frozen = true;
            });
            std::this_thread::sleep_for(50ms);
            EXPECT_FALSE(frozen);
            ASSERT_EQ(::write(pipe[1], "x", 1), 1);
            EXPECT_TRUE(WaitUntil([&] { return FWrites == 1; }));
            EXPECT_TRUE(frozen);
            EXPECT_EQ(Stored(), each.frozenAt);
            FCount = each.atTheEnd;
            EXPECT_EQ(writer->SaveAtEnd(), nullptr);
            EXPECT_EQ(Stored(), each.atTheEnd);
            EXPECT_EQ(FWrites, each.writes);
        }
        ::close(pipe[0]);
        ::close(pipe[1]);
        fs::remove(File());
    }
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
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + File().string());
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
