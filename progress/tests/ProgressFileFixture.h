#pragma once
// The fixture of the progress file's tests: a folder of the test's own, its work.ini, and the
// failures a load or a save is expected to end in.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Errors.h"
#include "FileBytes.h"
#include "PathText.h"
#include "ProgressFile.h"
#include "TemporaryDirectory.h"

namespace pyramona {

namespace fs = std::filesystem;

class ProgressFileTest : public ::testing::Test {
  protected:
    static void Write(const fs::path& file, const std::string& bytes) {
        test_support::WriteBytes(file, bytes);
    }
    static std::string Read(const fs::path& file) { return test_support::ReadBytes(file); }

    // Expects `save` to fail with the message naming `file`.
    template <typename Save>
    static void ExpectWriteError(const fs::path& file, Save save) {
        try {
            save();
            ADD_FAILURE() << "saving to " << file << " succeeded";
        } catch (const EIniFileError& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + PathText(file));
        }
    }
    static void ExpectReadError(const fs::path& file) {
        try {
            LoadCount(file);
            ADD_FAILURE() << "loading " << file << " succeeded";
        } catch (const EIniFileError& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to read " + PathText(file));
        }
    }
    void ExpectConvertError(const std::string& stored, const std::string& message) {
        Write(FFile, "[Progress]\nCount=" + stored + "\n");
        try {
            LoadCount(FFile);
            ADD_FAILURE() << "stored '" << stored << "' was read as a count";
        } catch (const EConvertError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }

    const test_support::TTemporaryDirectory FTemporary{"pyramona-test-"};
    const fs::path FDirectory = FTemporary.Path();
    const fs::path FFile = FDirectory / "work.ini";
};

}  // namespace pyramona
