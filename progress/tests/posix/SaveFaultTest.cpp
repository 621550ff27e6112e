// What a save leaves behind when a system call fails, or when the process is killed at one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Errors.h"
#include "FileBytes.h"
#include "IniText.h"
#include "ProgressFile.h"
#include "SystemCalls.h"
#include "TemporaryDirectory.h"

namespace pyramona {
namespace {

namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::WriteBytes;

// The `occurrence`-th call of `call` in a save (counting from 1) fails with `error`.
struct TFault {
    TSystemCall call;
    int occurrence;
    int error;
};

// Fails the calls it is given; with `killAt`, ends the process by SIGKILL just before the
// killAt-th system call of any kind.
class TFaultyCalls : public TSystemCalls {
  public:
    explicit TFaultyCalls(std::vector<TFault> faults, int killAt = 0)
        : FFaults(std::move(faults)), FKillAt(killAt) {
        UseSystemCalls(this);
    }
    ~TFaultyCalls() override { UseSystemCalls(nullptr); }

    int Before(TSystemCall call) override {
        if (++FCalls == FKillAt) {
            ::raise(SIGKILL);
        }
        const int occurrence = ++FSeen[call];
        for (const TFault& fault : FFaults) {
            if (fault.call == call && fault.occurrence == occurrence) {
                return fault.error;
            }
        }
        return 0;
    }

  private:
    std::vector<TFault> FFaults;
    int FKillAt;
    int FCalls = 0;
    std::map<TSystemCall, int> FSeen;
};

// The directory refuses the temporary file, so the save falls back to writing in place
// (the first open reads the old file, the second would create the temporary one).
constexpr TFault kDirectoryRefuses{TSystemCall::Open, 2, EACCES};

class SaveFaultTest : public ::testing::Test {
  protected:
    // The save's message, or nothing when it succeeded.
    std::optional<std::string> Save(std::int64_t count) {
        try {
            SaveCount(FFile, count);
            return std::nullopt;
        } catch (const EIniFileError& error) {
            return error.what();
        }
    }
    std::size_t FilesInDirectory() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(FDirectory), {}));
    }

    const test_support::TTemporaryDirectory FTemporary{"pyramona-fault-"};
    const fs::path FDirectory = FTemporary.Path();
    const fs::path FFile = FDirectory / "work.ini";
};

const std::string kBefore = "; kept\n[Other]\nA=1\n[Progress]\nCount=999\n[Last]\nB=2";
const std::string kAfter = "; kept\n[Other]\nA=1\n[Progress]\nCount=1000\n[Last]\nB=2";

TEST_F(SaveFaultTest, AFailingCallLeavesTheOldFileOrTheWholeNewOne) {
    const struct {
        const char* what;
        std::vector<TFault> faults;
        bool fails;
        const std::string& after;
        // The file's mode before the save; without one, the mode a new file is given.
        std::optional<fs::perms> mode = std::nullopt;
    } cases[] = {
        {"temporary file: no space", {{TSystemCall::Open, 2, ENOSPC}}, true, kBefore},
        {"temporary file: quota", {{TSystemCall::Open, 2, EDQUOT}}, true, kBefore},
        {"temporary file: I/O error", {{TSystemCall::Open, 2, EIO}}, true, kBefore},
        {"temporary name taken", {{TSystemCall::Open, 2, EEXIST}}, false, kAfter},
        {"writing the temporary file", {{TSystemCall::PWrite, 1, ENOSPC}}, true, kBefore},
        {"permissions of the temporary file",
         {{TSystemCall::FChmod, 1, EPERM}},
         true,
         kBefore,
         fs::perms::owner_read | fs::perms::owner_write},
        {"a file system that refuses every chmod (FAT under FUSE), the mode the one it gives",
         {{TSystemCall::FChmod, 1, ENOSYS}},
         false,
         kAfter},
        {"flushing the temporary file", {{TSystemCall::FSync, 1, EIO}}, true, kBefore},
        {"closing the temporary file once it is flushed and renamed",
         {{TSystemCall::Close, 2, EIO}},
         false,
         kAfter},
        {"renaming", {{TSystemCall::Rename, 1, EIO}}, true, kBefore},
        {"in place: the file system renames no file over another (a FUSE FAT)",
         {{TSystemCall::Rename, 1, EEXIST}},
         false,
         kAfter},
        {"in place", {kDirectoryRefuses}, false, kAfter},
        {"in place, read-only file system", {{TSystemCall::Open, 2, EROFS}}, false, kAfter},
        {"in place: no space to reserve",
         {kDirectoryRefuses, {TSystemCall::FAllocate, 1, ENOSPC}},
         true,
         kBefore},
        {"in place: the file system reserves no space",
         {kDirectoryRefuses, {TSystemCall::FAllocate, 1, EOPNOTSUPP}},
         false,
         kAfter},
        {"in place: the write fails",
         {kDirectoryRefuses, {TSystemCall::PWrite, 1, EIO}},
         true,
         kBefore},
        {"in place: the flush fails",
         {kDirectoryRefuses, {TSystemCall::FSync, 1, EIO}},
         true,
         kAfter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(FFile);
        WriteBytes(FFile, kBefore);
        if (c.mode) {
            fs::permissions(FFile, *c.mode);
        }
        std::optional<std::string> message;
        {
            const TFaultyCalls faults(c.faults);
            message = Save(1000);
        }
        EXPECT_EQ(message.has_value(), c.fails);
        if (message) {
            EXPECT_EQ(*message, "Unable to write to " + FFile.string());
        }
        EXPECT_EQ(ReadBytes(FFile), c.after);
        EXPECT_EQ(FilesInDirectory(), 1U) << "no temporary file may stay";
    }
}

TEST_F(SaveFaultTest, InPlaceAShorterValueIsPaddedSoTheFileNeverShrinks) {
    WriteBytes(FFile, kAfter);
    const TFaultyCalls faults({kDirectoryRefuses});
    EXPECT_EQ(Save(999), std::nullopt);
    EXPECT_EQ(ReadBytes(FFile), "; kept\n[Other]\nA=1\n[Progress]\nCount=999 \n[Last]\nB=2");
    EXPECT_EQ(LoadCount(FFile), 999);
}

// A write cut short by the file size limit, with the rest refused: the old bytes come back.
TEST_F(SaveFaultTest, InPlaceAWriteCutShortIsUndone) {
    WriteBytes(FFile, kBefore);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kBefore.size(), kBefore.size()};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const TFaultyCalls faults({kDirectoryRefuses});
        std::_Exit(Save(1000) ? 3 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "status " << status;
    EXPECT_EQ(ReadBytes(FFile), kBefore);
}

// Killed at any system call, a save leaves the old file or the new one, never a mix; and the
// next save removes the temporary files the killed ones left.
TEST_F(SaveFaultTest, AKillAtAnyCallLeavesTheOldFileOrTheNewOne) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "whole file");
        for (int killAt = 1;; ++killAt) {
            WriteBytes(FFile, kBefore);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const TFaultyCalls faults(
                    inPlace ? std::vector<TFault>{kDirectoryRefuses} : std::vector<TFault>{},
                    killAt);
                std::_Exit(Save(1000) ? 3 : 0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const std::string after = ReadBytes(FFile);
            EXPECT_TRUE(after == kBefore || after == kAfter)
                << "killed at call " << killAt << ", the file holds:\n"
                << after;
            if (!WIFSIGNALED(status)) {
                EXPECT_EQ(WEXITSTATUS(status), 0) << "the save failed with no kill";
                EXPECT_EQ(after, kAfter);
                break;
            }
        }
    }
    EXPECT_EQ(Save(1000), std::nullopt);
    EXPECT_EQ(FilesInDirectory(), 1U) << "the temporary files of killed saves are removed";
}

// A temporary file is stale when no save holds its lock, whatever process id its name holds
// (ids are reused, and mean nothing across PID namespaces).
TEST_F(SaveFaultTest, OnlyTemporaryFilesNoSaveHoldsAreRemoved) {
    const std::string stale = ".work.ini.1.7.tmp";  // process 1 always runs
    const std::string held = ".work.ini.2.7.tmp";
    // Names of another form, which no save makes: only its own exact form is a temporary file.
    const std::vector<std::string> others = {
        ".work.ini.x.1.tmp",  ".work.ini.tmp",      ".work.ini..tmp",     ".work.ini.1.tmp",
        ".work.ini.01.7.tmp", ".work.ini.-1.7.tmp", ".work.ini.1.+7.tmp", ".work.ini.1.7.8.tmp"};
    for (const std::string& name : others) {
        WriteBytes(FDirectory / name, "left");
    }
    WriteBytes(FDirectory / stale, "left");
    WriteBytes(FDirectory / held, "left");
    const int holder = ::open((FDirectory / held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(Save(5), std::nullopt);
    ::close(holder);
    EXPECT_FALSE(fs::exists(FDirectory / stale));
    EXPECT_TRUE(fs::exists(FDirectory / held));
    for (const std::string& name : others) {
        EXPECT_TRUE(fs::exists(FDirectory / name)) << name;
    }
}

// Another process's save, sweeping the directory just before this save's rename, finds this
// save's temporary file still locked and leaves it: both saves succeed, the later one's count
// stays.
TEST_F(SaveFaultTest, ASweepFromAnotherProcessJustBeforeTheRenameLeavesTheSavesFile) {
    class TSweepBeforeRename : public TSystemCalls {
      public:
        explicit TSweepBeforeRename(fs::path file) : FFile(std::move(file)) {
            UseSystemCalls(this);
        }
        ~TSweepBeforeRename() override { UseSystemCalls(nullptr); }
        int Before(TSystemCall call) override {
            if (call == TSystemCall::Rename && FChildStatus < 0) {
                const pid_t child = ::fork();
                if (child == 0) {
                    UseSystemCalls(nullptr);
                    try {
                        SaveCount(FFile, 7);
                        std::_Exit(0);
                    } catch (const EIniFileError&) {
                        std::_Exit(3);
                    }
                }
                ::waitpid(child, &FChildStatus, 0);
            }
            return 0;
        }
        int FChildStatus = -1;

      private:
        fs::path FFile;
    };
    WriteBytes(FFile, kBefore);
    std::optional<std::string> message;
    int childStatus = -1;
    {
        TSweepBeforeRename sweep(FFile);
        message = Save(1000);
        childStatus = sweep.FChildStatus;
    }
    EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << childStatus;
    EXPECT_EQ(message, std::nullopt);
    EXPECT_EQ(ReadBytes(FFile), kAfter);
    EXPECT_EQ(FilesInDirectory(), 1U);
}

// Only a file that is not there gives the first count; any other failure to read one that is
// there fails the load, as a save would then write over a count that was never read.
TEST_F(SaveFaultTest, AFileThatIsThereButCannotBeReadFailsTheLoad) {
    const struct {
        const char* what;
        TFault fault;
        std::optional<std::int64_t> loaded;  // nothing: "Unable to read"
    } cases[] = {
        {"no such file", {TSystemCall::Open, 1, ENOENT}, 2},
        {"a folder on the way is a file", {TSystemCall::Open, 1, ENOTDIR}, 2},
        {"no permission", {TSystemCall::Open, 1, EACCES}, std::nullopt},
        {"I/O error at the open", {TSystemCall::Open, 1, EIO}, std::nullopt},
        {"too many open files", {TSystemCall::Open, 1, EMFILE}, std::nullopt},
        {"a network file system's timeout", {TSystemCall::Open, 1, ETIMEDOUT}, std::nullopt},
        {"I/O error at the read", {TSystemCall::Read, 1, EIO}, std::nullopt},
        {"the status cannot be had", {TSystemCall::FStat, 1, EIO}, std::nullopt},
    };
    WriteBytes(FFile, kBefore);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TFaultyCalls faults({c.fault});
        try {
            EXPECT_EQ(LoadCount(FFile), c.loaded);
        } catch (const EIniFileError& error) {
            EXPECT_FALSE(c.loaded) << error.what();
            EXPECT_EQ(std::string(error.what()), "Unable to read " + FFile.string());
        }
    }
    EXPECT_EQ(ReadBytes(FFile), kBefore);
}

TEST(ProgressFilePath, WithoutTheExecutablesLinkLoadAndSaveNameTheGuessedFile) {
    const TFaultyCalls faults(
        {{TSystemCall::ReadLink, 1, ENOENT}, {TSystemCall::ReadLink, 2, ENOENT}});
    const fs::path guessed = fs::canonical("/proc/self/exe").parent_path() / "work.ini";
    try {
        LoadCount();
        ADD_FAILURE() << "loaded without knowing where";
    } catch (const EIniFileError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to read " + guessed.string());
    }
    try {
        SaveCount(5);
        ADD_FAILURE() << "saved without knowing where";
    } catch (const EIniFileError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + guessed.string());
    }
    EXPECT_FALSE(fs::exists(guessed));
}

}  // namespace
}  // namespace pyramona
