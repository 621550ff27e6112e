#pragma once
// The fixture of the writer's tests: a writer of the test's own count into a folder of the
// test's own, counting its writes and its failed checkpoints.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Errors.h"
#include "PathText.h"
#include "ProgressFile.h"
#include "ProgressWriter.h"
#include "TemporaryDirectory.h"

namespace pyramona {

namespace fs = std::filesystem;

// An end whose save is never tried again: its deadline is long past.
inline constexpr std::chrono::steady_clock::time_point kNoRetries{};

// Each test's writer saves into a folder of the test's own.
class ProgressWriterTest : public ::testing::Test {
  protected:
    using Clock = std::chrono::steady_clock;

    // When each save was tried, held up or not.
    std::vector<Clock::time_point> Tries() {
        const std::lock_guard<std::mutex> lock(FTriesMutex);
        return FTries;
    }

    fs::path File() const { return FFolder.Path() / "work.ini"; }
    std::int64_t Stored() const { return fs::exists(File()) ? LoadCount(File()) : -1; }
    // A writer of FCount into File(), which the file holds as `onDisk`; each write made is counted.
    // While FHeldTries is above 0, a save fails as one held up by another program, and counts it
    // down.
    std::unique_ptr<TProgressWriter> Writer(std::optional<std::int64_t> onDisk,
                                            std::optional<fs::path> unreadFile = std::nullopt,
                                            int wakeFd = -1,
                                            TProgressWriter::TFreezeCount freezeCount = {}) {
        return std::make_unique<TProgressWriter>(
            FCount, onDisk, std::move(unreadFile), [this](std::exception_ptr) { ++FFailures; },
            wakeFd, std::move(freezeCount),
            [this](std::int64_t count) {
                {
                    const std::lock_guard<std::mutex> lock(FTriesMutex);
                    FTries.push_back(Clock::now());
                }
                if (FHeldTries > 0) {
                    --FHeldTries;
                    throw EIniFileHeld("Unable to write to " + PathText(File()) +
                                       ": another program has it open");
                }
                SaveCount(File(), count);
                ++FWrites;
            });
    }

    const test_support::TTemporaryDirectory FFolder{"pyramona-writer-"};
    std::atomic<std::int64_t> FCount{500};
    std::atomic<int> FFailures{0};
    std::atomic<int> FWrites{0};
    std::atomic<int> FHeldTries{0};
    std::mutex FTriesMutex;
    std::vector<Clock::time_point> FTries;
};

}  // namespace pyramona
