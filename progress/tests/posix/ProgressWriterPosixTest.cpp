// The writer's behaviour on a disk held up in its fsync, and at a session signal's pipe: both
// rest on POSIX (the layer of system calls, and descriptors).

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "FSyncHeld.h"
#include "ProgressWriterFixture.h"
#include "WaitUntil.h"

namespace pyramona {
namespace {

using namespace std::chrono_literals;
using test_support::TFSyncHeld;
using test_support::WaitUntil;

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

    auto end = std::async(std::launch::async, [&] { return writer->SaveAtEnd(kNoRetries); });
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
    auto first = std::async(std::launch::async, [&] { return writer->SaveAtEnd(kNoRetries); });
    ASSERT_TRUE(WaitUntil([&] { return disk.Held() == 1; }));
    auto second = std::async(std::launch::async, [&] {
        EXPECT_EQ(writer->SaveAtEnd(kNoRetries), nullptr);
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
            EXPECT_EQ(writer->SaveAtEnd(kNoRetries), nullptr);
            EXPECT_EQ(Stored(), each.atTheEnd);
            EXPECT_EQ(FWrites, each.writes);
        }
        ::close(pipe[0]);
        ::close(pipe[1]);
        fs::remove(File());
    }
}

}  // namespace
}  // namespace pyramona
