// A save is on disk before it replaces work.ini: the new file's bytes are flushed before it is
// renamed over the old one, else a power cut just after the rename may leave an empty or torn
// work.ini where the old count was. Wine gives no view of the disk's own cache, so the test
// watches the calls themselves: this executable's imports of FlushFileBuffers and MoveFileExW
// (the tests link the save statically, so each of its calls goes through them) are replaced by
// recorders that then call the system's own.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgressFileFixture.h"

namespace pyramona {
namespace {

// One call seen: a flush of the file named `file`, or a rename of `file`.
struct TCall {
    bool flush;
    std::wstring file;
};
std::vector<TCall> Calls;

using TFlush = BOOL(WINAPI*)(HANDLE);
using TMove = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
TFlush SystemFlush = nullptr;
TMove SystemMove = nullptr;

// The file name alone: the flush knows the file by its handle, the rename by a path.
std::wstring NameOf(const std::wstring& path) {
    return fs::path(path).filename().wstring();
}

BOOL WINAPI RecordFlush(HANDLE file) {
    std::wstring path(32768, L'\0');
    path.resize(GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0));
    Calls.push_back({true, NameOf(path)});
    return SystemFlush(file);
}

BOOL WINAPI RecordMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
    Calls.push_back({false, NameOf(from)});
    return SystemMove(from, to, flags);
}

// Puts `replacement` in every slot of this executable's import table that imports `name`, and
// returns what was there (nullptr when nothing imports it).
void* ReplaceImport(const char* name, void* replacement) {
    auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* const headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    void* replaced = nullptr;
    for (auto* library =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        const auto* named =
            reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; named->u1.AddressOfData != 0; ++named, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(named->u1.Ordinal) ||
                std::strcmp(
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + named->u1.AddressOfData)
                        ->Name,
                    name) != 0) {
                continue;
            }
            DWORD protection = 0;
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                           &protection);
            replaced = reinterpret_cast<void*>(slot->u1.Function);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
        }
    }
    return replaced;
}

class SaveOrderTest : public ProgressFileTest {
  protected:
    void SetUp() override {
        Calls.clear();
        SystemFlush = reinterpret_cast<TFlush>(
            ReplaceImport("FlushFileBuffers", reinterpret_cast<void*>(&RecordFlush)));
        SystemMove = reinterpret_cast<TMove>(
            ReplaceImport("MoveFileExW", reinterpret_cast<void*>(&RecordMove)));
        ASSERT_NE(SystemFlush, nullptr) << "nothing in the tests imports FlushFileBuffers";
        ASSERT_NE(SystemMove, nullptr) << "nothing in the tests imports MoveFileExW";
    }
    void TearDown() override {
        ReplaceImport("FlushFileBuffers", reinterpret_cast<void*>(SystemFlush));
        ReplaceImport("MoveFileExW", reinterpret_cast<void*>(SystemMove));
    }
};

// The first save makes work.ini, the second replaces it: each renames a file of its own, which
// it has flushed before.
TEST_F(SaveOrderTest, FlushesTheNewFileBeforeItReplacesWorkIni) {
    for (const std::int64_t count : {41, 42}) {
        SCOPED_TRACE(count == 41 ? "no work.ini yet" : "over the last save");
        Calls.clear();
        SaveCount(FFile, count);
        ASSERT_EQ(LoadCount(FFile), count);
        std::vector<std::wstring> flushed;
        int renames = 0;
        for (const TCall& call : Calls) {
            if (call.flush) {
                flushed.push_back(call.file);
                continue;
            }
            ++renames;
            EXPECT_NE(std::find(flushed.begin(), flushed.end(), call.file), flushed.end())
                << fs::path(call.file) << " was renamed before it was flushed";
        }
        EXPECT_EQ(renames, 1) << "the save did not replace work.ini by a rename";
    }
}

}  // namespace
}  // namespace pyramona
