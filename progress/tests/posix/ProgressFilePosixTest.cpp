// The progress file's behaviour that rests on POSIX: links, FIFOs, permissions, and where the
// running executable is found.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ProgressFileFixture.h"
#include "StateFolder.h"

namespace pyramona {
namespace {

bool IsRoot() {
    return ::geteuid() == 0;
}

TEST_F(ProgressFileTest, ASaveKeepsPermissionsAndSymbolicLinks) {
    fs::create_directory(FDirectory / "elsewhere");
    const fs::path target = FDirectory / "elsewhere" / "real.ini";
    Write(target, "[Progress]\nCount=1\n");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, FFile);

    SaveCount(FFile, 77);
    EXPECT_TRUE(fs::is_symlink(FFile));
    EXPECT_EQ(Read(target), "[Progress]\nCount=77\n");
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(FDirectory / "elsewhere"), {}), 1)
        << "no temporary file may be left behind";
}

TEST_F(ProgressFileTest, ADanglingLinkIsFollowedLinkByLinkAndItsTargetCreated) {
    fs::create_directory(FDirectory / "elsewhere");
    fs::create_symlink("elsewhere/second.ini", FFile);
    fs::create_symlink("real.ini", FDirectory / "elsewhere" / "second.ini");
    EXPECT_EQ(LoadCount(FFile), 2);
    SaveCount(FFile, 77);
    EXPECT_TRUE(fs::is_symlink(FFile));
    EXPECT_TRUE(fs::is_symlink(FDirectory / "elsewhere" / "second.ini"));
    EXPECT_EQ(Read(FDirectory / "elsewhere" / "real.ini"), "[Progress]\nCount=77\n");
}

// In a folder that is sticky and writable by all (/tmp), another user may plant a link named
// like the file: it is not followed, for a load or a save, whether its target exists or not.
// The user's own link there still is.
TEST_F(ProgressFileTest, ALinkPlantedByAnotherUserInASharedFolderIsNotFollowed) {
    const passwd* other = ::getpwnam("nobody");
    if (!IsRoot() || other == nullptr) {
        GTEST_SKIP() << "making a link of another user's takes root and the user nobody";
    }
    const fs::path shared = FDirectory / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path planted = shared / "work.ini";
    const fs::path victim = FDirectory / "victim.ini";
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "to an existing file" : "dangling");
        fs::remove(victim);
        if (targetExists) {
            Write(victim, "precious");
        }
        fs::create_symlink(victim, planted);
        ASSERT_EQ(::lchown(planted.c_str(), other->pw_uid, other->pw_gid), 0);
        ExpectReadError(planted);
        ExpectWriteError(planted, [&] { SaveCount(planted, 5); });
        EXPECT_EQ(fs::exists(victim), targetExists);
        if (targetExists) {
            EXPECT_EQ(Read(victim), "precious");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), {}), 1);
        fs::remove(planted);
    }
    fs::create_symlink(victim, planted);
    SaveCount(planted, 5);
    EXPECT_EQ(LoadCount(planted), 5);
    EXPECT_EQ(Read(victim), "[Progress]\nCount=5\n");
}

TEST_F(ProgressFileTest, AFifoNamedLikeTheFileNeitherBlocksNorIsReadOrWritten) {
    ASSERT_EQ(::mkfifo(FFile.c_str(), 0600), 0);
    ::alarm(10);  // a load or save that blocks ends the test here
    ExpectReadError(FFile);
    ExpectWriteError(FFile, [&] { SaveCount(FFile, 5); });
    ::alarm(0);
    EXPECT_EQ(fs::status(FFile).type(), fs::file_type::fifo);
}

TEST_F(ProgressFileTest, AReadOnlyFileIsNotReplaced) {
    if (IsRoot()) {
        GTEST_SKIP() << "root may write any file";
    }
    Write(FFile, "[Progress]\nCount=1\n");
    fs::permissions(FFile, fs::perms::owner_read);
    ExpectWriteError(FFile, [&] { SaveCount(FFile, 5); });
    EXPECT_EQ(Read(FFile), "[Progress]\nCount=1\n");
}

TEST_F(ProgressFileTest, InAReadOnlyDirectoryOnlyAnExistingFileIsWritten) {
    if (IsRoot()) {
        GTEST_SKIP() << "root may write in any directory";
    }
    fs::permissions(FDirectory, fs::perms::owner_read | fs::perms::owner_exec);
    ExpectWriteError(FFile, [&] { SaveCount(FFile, 5); });
    fs::permissions(FDirectory, fs::perms::owner_all);
    Write(FFile, "[Progress]\nCount=1234567\n");
    fs::permissions(FDirectory, fs::perms::owner_read | fs::perms::owner_exec);
    SaveCount(FFile, 5);
    // Written in place, the shorter value is padded to the old length.
    EXPECT_EQ(Read(FFile), "[Progress]\nCount=5      \n");
    EXPECT_EQ(LoadCount(FFile), 5);
}

// A folder that can be entered but neither listed nor written, as a program folder of mode 0711
// is for its users: the sweep for stale temporaries cannot look, and the save goes on in place.
TEST_F(ProgressFileTest, InAReadOnlyDirectoryThatCannotBeListedTheFileIsWrittenInPlace) {
    if (IsRoot()) {
        GTEST_SKIP() << "root may list and write in any directory";
    }
    Write(FFile, "[Progress]\nCount=777\n");
    fs::permissions(FDirectory, fs::perms::owner_exec);
    SaveCount(FFile, 778);
    fs::permissions(FDirectory, fs::perms::owner_all);
    EXPECT_EQ(Read(FFile), "[Progress]\nCount=778\n");
}

// Beside the (writable) build folder's executable, or, for a package's build, in the user's own
// state folder.
TEST(ProgressFilePath, IsWorkIniBesideTheExecutableOrTheUsersOwn) {
    const fs::path beside = fs::canonical("/proc/self/exe").parent_path() / "work.ini";
    const bool perUser = BuiltProgressPlace() == TProgressPlace::PerUser;
    EXPECT_EQ(ProgressFilePath().value(), perUser ? StateFolder().value() / "work.ini" : beside);
}

}  // namespace
}  // namespace pyramona
