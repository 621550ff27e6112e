#pragma once
// The fixture of the writer's tests: a writer of the test's own count into a folder of the
// test's own, counting its writes and its failed checkpoints.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include "ProgressFile.h"
#include "ProgressWriter.h"
#include "TemporaryDirectory.h"

namespace pyramona {

namespace fs = std::filesystem;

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

}  // namespace pyramona
