// Where the count is kept: beside the executable while its folder takes the save, otherwise in
// the user's own copy for that folder, which starts from the file beside the executable.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Errors.h"
#include "FileBytes.h"
#include "ProgressFile.h"
#include "TemporaryDirectory.h"

namespace pyramona {
namespace {

namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::WriteBytes;

class ProgressPlaceTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directory(FProgram); }
    void TearDown() override { fs::permissions(FProgram, fs::perms::owner_all); }

    TProgressFile Find(TProgressPlace place = TProgressPlace::BesideTheProgram) const {
        return FindProgressFile(FProgram, FState, place);
    }

    const test_support::TTemporaryDirectory FTemporary{"pyramona-place-"};
    const fs::path FProgram = FTemporary.Path() / "program";
    const fs::path FBeside = FProgram / "work.ini";
    const fs::path FState = FTemporary.Path() / "home" / ".local" / "state" / "pyramona";
    const fs::path FOwn = OwnCopyFor(FProgram, FState);
};

TEST_F(ProgressPlaceTest, AProgramFolderThatTakesTheSaveKeepsTheCount) {
    EXPECT_EQ(Find().path, FBeside);
    EXPECT_FALSE(Find().perUser);
    EXPECT_EQ(FindProgressFile(FProgram, std::nullopt, TProgressPlace::PerUser).path, FBeside)
        << "without a home, beside the executable";

    // A package's build: the user's own copy, whatever the folder takes.
    const TProgressFile own = Find(TProgressPlace::PerUser);
    EXPECT_EQ(own.path, FState / "work.ini");
    EXPECT_TRUE(own.perUser);
    EXPECT_FALSE(own.startsFrom);
    SaveCount(own, 7);
    EXPECT_EQ(fs::status(FState).permissions(), fs::perms::owner_all);
    EXPECT_EQ(LoadCount(Find(TProgressPlace::PerUser)), 7);
    EXPECT_FALSE(fs::exists(FBeside));

    // Neither the package's copy nor another folder's makes this folder's file go unused.
    SaveCount(TProgressFile{OwnCopyFor(FTemporary.Path() / "other", FState), true, std::nullopt},
              8);
    WriteBytes(FBeside, "[Progress]\nCount=777\n");
    EXPECT_EQ(Find().path, FBeside);
    EXPECT_EQ(LoadCount(Find()), 777);
}

TEST_F(ProgressPlaceTest, AReadOnlyProgramFolderKeepsTheCountInTheUsersOwnCopy) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write in any folder";
    }
    const std::string shipped = "; shipped\n[Progress]\nCount=500\n";
    WriteBytes(FBeside, shipped);
    fs::permissions(FBeside, fs::perms::owner_read);
    fs::permissions(FProgram, fs::perms::owner_read | fs::perms::owner_exec);

    const TProgressFile first = Find();
    EXPECT_EQ(first.path, FOwn);
    EXPECT_EQ(first.startsFrom, FBeside);
    EXPECT_EQ(LoadCount(first), 500) << "the copy starts from the file beside the executable";
    SaveCount(first, 501);
    EXPECT_EQ(ReadBytes(FOwn), "; shipped\n[Progress]\nCount=501\n");
    EXPECT_EQ(ReadBytes(FBeside), shipped);
    EXPECT_EQ(fs::status(FState).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(FOwn.parent_path()).permissions(), fs::perms::owner_all);

    // From then on the copy is loaded and saved, also once the folder takes saves again.
    fs::permissions(FProgram, fs::perms::owner_all);
    EXPECT_EQ(Find().path, FOwn);
    EXPECT_FALSE(Find().startsFrom);
    EXPECT_EQ(LoadCount(Find()), 501);
}

TEST_F(ProgressPlaceTest, AReadOnlyProgramFolderWithAWritableFileKeepsItBesideTheProgram) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write in any folder";
    }
    WriteBytes(FBeside, "[Progress]\nCount=5\n");
    fs::permissions(FProgram, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Find().path, FBeside);
    fs::remove(FOwn);
    fs::permissions(FProgram, fs::perms::owner_all);
    fs::remove(FBeside);
    fs::permissions(FProgram, fs::perms::owner_read | fs::perms::owner_exec);
    const TProgressFile empty = Find();
    EXPECT_EQ(empty.path, FOwn);
    EXPECT_FALSE(empty.startsFrom);
    EXPECT_EQ(LoadCount(empty), 2);
}

// Each program folder has a copy of its own, and no copy stands where another folder's copy
// needs a folder: a program folder named "work.ini" is marked, and so is one named like a mark.
TEST_F(ProgressPlaceTest, TheOwnCopiesOfAnyTwoFoldersAreTwoFilesThatNeverClash) {
    const fs::path folders = FState / "folders";
    const struct {
        fs::path program;
        fs::path copy;
    } cases[] = {
        {"/opt/pyramona", folders / "opt/pyramona/work.ini"},
        {"/", folders / "work.ini"},
        {"/work.ini", folders / "%work.ini/work.ini"},
        {"/opt/work.ini", folders / "opt/%work.ini/work.ini"},
        {"/opt/%work.ini", folders / "opt/%%work.ini/work.ini"},
        {"/opt/%", folders / "opt/%%/work.ini"},
        {"/opt/work.ini/work.ini", folders / "opt/%work.ini/%work.ini/work.ini"},
        {"/opt/a%b/", folders / "opt/a%b/work.ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OwnCopyFor(c.program, FState), c.copy) << c.program;
    }
    // Every one of them takes a save, whichever came first, and keeps its own count.
    std::int64_t count = 10;
    for (const auto& c : cases) {
        EXPECT_NO_THROW(SaveCount(TProgressFile{c.copy, true, std::nullopt}, ++count)) << c.program;
    }
    for (const auto& c : cases) {
        EXPECT_EQ(LoadCount(c.copy), 11 + (&c - cases)) << c.program;
    }
}

// A program folder whose copy's path is too long for the system has no copy: its count stays
// beside the executable.
TEST_F(ProgressPlaceTest, ACopyTooLongToBeNamedLeavesTheCountBesideTheProgram) {
    fs::path deep = FProgram;
    while (OwnCopyFor(deep, FState).native().size() <= PATH_MAX) {
        deep /= std::string(200, 'd');
    }
    const TProgressFile file = FindProgressFile(deep, FState, TProgressPlace::BesideTheProgram);
    EXPECT_EQ(file.path, deep / "work.ini");
    // That folder is not there, so it takes no save either: the failure says why.
    EXPECT_TRUE(file.ownCopyTooLong);
    try {
        SaveCount(file, 5);
        ADD_FAILURE() << "a save into a folder that is not there";
    } catch (const EIniFileError& failure) {
        const std::string message = failure.what();
        EXPECT_TRUE(message.starts_with("Unable to write to " + file.path.string())) << message;
        EXPECT_NE(message.find("a path too long for the system"), std::string::npos) << message;
    }
    EXPECT_FALSE(
        FindProgressFile(FProgram, FState, TProgressPlace::BesideTheProgram).ownCopyTooLong);
}

// A copy that the release before kept at the path it had before a folder named "work.ini" or
// beginning with "%" was marked is taken over once, where there is no copy at the new path: the
// new copy starts from it, and it stays as it was.
TEST_F(ProgressPlaceTest, ACopyKeptAtItsUnmarkedPathIsTakenOverOnce) {
    const std::string kept = "[Progress]\nCount=4321\n";
    for (const char* name : {"work.ini", "%tools"}) {
        const fs::path program = FProgram / name;
        fs::create_directories(program);
        const fs::path unmarked = FState / "folders" / program.relative_path() / "work.ini";
        fs::create_directories(unmarked.parent_path());
        WriteBytes(unmarked, kept);
        const TProgressFile first =
            FindProgressFile(program, FState, TProgressPlace::BesideTheProgram);
        EXPECT_EQ(first.path, OwnCopyFor(program, FState)) << name;
        EXPECT_EQ(first.startsFrom, unmarked) << name;
        EXPECT_EQ(LoadCount(first), 4321) << name;
        SaveCount(first, 4322);
        EXPECT_EQ(ReadBytes(unmarked), kept) << name;
        const TProgressFile then =
            FindProgressFile(program, FState, TProgressPlace::BesideTheProgram);
        EXPECT_EQ(then.path, OwnCopyFor(program, FState)) << name;
        EXPECT_FALSE(then.startsFrom) << name << ": taken over once only";
        EXPECT_EQ(LoadCount(then), 4322) << name;
    }
}

// A copy in a folder that may not be searched may be there all the same: it is the file, so
// that its load says it cannot be read, and another file never takes its place.
TEST_F(ProgressPlaceTest, AnOwnCopyInAReadOnlyUnsearchableFolderIsStillTheFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may search any folder";
    }
    SaveCount(TProgressFile{FOwn, true, std::nullopt}, 123);
    WriteBytes(FBeside, "[Progress]\nCount=5\n");
    fs::permissions(FState / "folders", fs::perms::owner_read);
    const TProgressFile file = Find();
    fs::permissions(FState / "folders", fs::perms::owner_all);
    EXPECT_EQ(file.path, FOwn);
    EXPECT_EQ(LoadCount(file), 123);
}

}  // namespace
}  // namespace pyramona
