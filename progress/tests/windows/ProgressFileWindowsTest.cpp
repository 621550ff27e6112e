// The progress file's behaviour that rests on Windows: paths beyond the BMP and beyond
// MAX_PATH, the read-only attribute, the locks that keep a save's temporary file from the sweep,
// and the drives and shares in the own copies' tree.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "Errors.h"
#include "LongPath.h"
#include "PathText.h"
#include "ProgressFileFixture.h"
#include "ScopedHandle.h"

namespace pyramona {
namespace {

// Whether `file` exists, at any length of its path.
bool Exists(const fs::path& file) {
    return GetFileAttributesW(LongPath(file).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(ProgressFileTest, AFolderOfAnyNameAndLengthKeepsTheCount) {
    fs::path deep = FDirectory;
    while (deep.native().size() < 300) {
        deep /= std::wstring(40, L'd');
    }
    const struct {
        const char* name;
        fs::path folder;
    } cases[] = {
        {"Czech letters and a horse outside the BMP",
         FDirectory / L"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd \U0001F40E"},
        {"deeper than MAX_PATH", deep},
    };
    std::int64_t count = 100;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        fs::path made = FDirectory;
        for (const fs::path& part : each.folder.lexically_relative(FDirectory)) {
            made /= part;
            CreateDirectoryW(LongPath(made).c_str(), nullptr);
        }
        ASSERT_TRUE(Exists(each.folder));
        const fs::path file = each.folder / L"work.ini";
        SaveCount(file, ++count);
        EXPECT_TRUE(Exists(file));
        EXPECT_EQ(LoadCount(file), count);
        SaveCount(file, ++count);
        EXPECT_EQ(LoadCount(file), count);
    }
}

TEST_F(ProgressFileTest, AReadOnlyFileIsNotReplaced) {
    Write(FFile, "[Progress]\nCount=1\n");
    ASSERT_TRUE(SetFileAttributesW(FFile.c_str(), FILE_ATTRIBUTE_READONLY));
    ExpectWriteError(FFile, [&] { SaveCount(FFile, 5); });
    SetFileAttributesW(FFile.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Read(FFile), "[Progress]\nCount=1\n");
}

// Another program holding work.ini open, as a scanner or a sync client does, never letting it
// be replaced: where it lets others write, the save writes the count where the file stands;
// where it does not, the save fails as held and leaves the file as it was (and one that shares
// nothing holds the load up too). Once it lets go, a
// save replaces the file again, and no temporary file is left either way.
TEST_F(ProgressFileTest, AFileHeldByAnotherProgramIsWrittenInPlaceOrReportedHeld) {
    const struct {
        const char* name;
        DWORD access;
        DWORD sharing;
        bool savedInPlace;
    } cases[] = {
        {"read, sharing reading and writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
         true},
        {"read and written, sharing reading and writing", GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"read, sharing reading", GENERIC_READ, FILE_SHARE_READ, false},
        {"read, sharing nothing", GENERIC_READ, 0, false},
    };
    const std::string before = "[Progress]\r\nCount=1\r\n";
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Write(FFile, before);
        TScopedHandle held(CreateFileW(FFile.c_str(), each.access, each.sharing, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        try {
            SaveCount(FFile, 1234);
            EXPECT_TRUE(each.savedInPlace) << "the save went through a holder that shares nothing";
        } catch (const EIniFileHeld& error) {
            EXPECT_FALSE(each.savedInPlace) << error.what();
            EXPECT_EQ(std::string(error.what()),
                      "Unable to write to " + PathText(FFile) + ": another program has it open");
        }
        if (each.sharing == 0) {
            try {
                LoadCount(FFile);
                ADD_FAILURE() << "the load went through a holder that shares nothing";
            } catch (const EIniFileHeld& error) {
                EXPECT_EQ(std::string(error.what()),
                          "Unable to read " + PathText(FFile) + ": another program has it open");
            }
        }
        held.Reset();
        EXPECT_EQ(Read(FFile), each.savedInPlace ? "[Progress]\r\nCount=1234\r\n" : before);
        SaveCount(FFile, 5678);
        EXPECT_EQ(LoadCount(FFile), 5678);
        EXPECT_EQ(std::distance(fs::directory_iterator(FDirectory), fs::directory_iterator()), 1);
    }
}

// A temporary file that a save still holds locked is left to it; one that a killed save left,
// and a file of another name, are not its.
TEST_F(ProgressFileTest, TheSweepRemovesOnlyTemporariesThatNoSaveHolds) {
    const fs::path stale = FDirectory / L".work.ini.4242.1.tmp";
    const fs::path held = FDirectory / L".work.ini.4242.2.tmp";
    const fs::path other = FDirectory / L".work.ini.4242.x.tmp";
    for (const fs::path& file : {stale, held, other}) {
        Write(file, "left");
    }
    TScopedHandle holder(CreateFileW(held.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    OVERLAPPED whole{};
    ASSERT_TRUE(LockFileEx(holder.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole));
    SaveCount(FFile, 7);
    EXPECT_FALSE(Exists(stale)) << "left by a killed save";
    EXPECT_TRUE(Exists(held)) << "held by a save under way";
    EXPECT_TRUE(Exists(other)) << "named unlike a save's";
    holder.Reset();
    EXPECT_EQ(LoadCount(FFile), 7);
}

// The drive, or the server of a share, is a folder of the tree of its own; a component named
// like a copy is marked, whatever its letter case.
TEST(OwnCopyFor, NamesTheDriveOrTheServerAsAFolder) {
    const fs::path state = L"C:\\Users\\u\\AppData\\Local\\Pyramona";
    const struct {
        fs::path program;
        fs::path copy;
    } cases[] = {
        {L"C:\\Program Files\\Pyramona", state / L"folders\\C\\Program Files\\Pyramona\\work.ini"},
        {L"\\\\server\\share\\tools", state / L"folders\\server\\share\\tools\\work.ini"},
        {L"D:\\WORK.INI\\%x", state / L"folders\\D\\%WORK.INI\\%%x\\work.ini"},
        {L"E:\\", state / L"folders\\E\\work.ini"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(OwnCopyFor(each.program, state), each.copy) << each.program;
    }
}

TEST(ProgressFilePath, IsWorkIniBesideTheExecutableOrTheUsersOwn) {
    wchar_t executable[MAX_PATH];
    ASSERT_NE(GetModuleFileNameW(nullptr, executable, MAX_PATH), 0U);
    const fs::path beside = fs::path(executable).parent_path() / L"work.ini";
    EXPECT_EQ(ProgressFilePath().value(), beside);
}

}  // namespace
}  // namespace pyramona
