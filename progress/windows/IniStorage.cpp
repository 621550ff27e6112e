#include "IniStorage.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "LongPath.h"
#include "ScopedHandle.h"
#include "TemporaryNames.h"

namespace pyramona {
namespace {

// Every other opener may read, write and delete or rename the file meanwhile, as the profile
// functions let them.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attributes a replaced file passes on to the file that replaces it.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

HANDLE OpenExisting(const std::filesystem::path& file, DWORD access, DWORD share) {
    return CreateFileW(LongPath(file).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool ReadAll(HANDLE file, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr)) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        bytes.append(buffer, count);
    }
}

// Writes `bytes` at `offset`.
bool WriteAll(HANDLE file, std::string_view bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD count = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
        if (!WriteFile(file, bytes.data(), chunk, &count, &at) || count == 0) {
            return false;
        }
        bytes.remove_prefix(count);
        offset += count;
    }
    return true;
}

// Takes the lock a save holds on its temporary file until the file has its new name, without
// waiting: false when another holds it.
bool LockWithoutWaiting(HANDLE file) {
    OVERLAPPED whole{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole);
}

bool DeletePending(HANDLE file) {
    FILE_STANDARD_INFO standard{};
    return GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) &&
           standard.DeletePending;
}

}  // namespace

// A link (a reparse point) is not followed: reading and replacing reach the path as it stands,
// as Windows' own profile functions do for a plain file.
std::optional<std::filesystem::path> ResolveLinks(const std::filesystem::path& file) {
    return file;
}

// A folder, a link or a device named like the file is no regular file to read or keep.
TReadResult ReadStored(const std::filesystem::path& file, TStoredFile& stored) {
    const TScopedHandle handle(OpenExisting(file, GENERIC_READ, kShareAll));
    if (!handle) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TReadResult::Missing
                                                                              : TReadResult::Failed;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(handle.Get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle.Get(), &information) ||
        (information.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !ReadAll(handle.Get(), stored.bytes)) {
        return TReadResult::Failed;
    }
    stored.permissions = information.dwFileAttributes & kKeptAttributes;
    return TReadResult::Read;
}

// The read-only attribute refuses every writer, administrators too; a file open elsewhere may
// still be replaced: only a refusal of access says no.
bool MayWrite(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(LongPath(file).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return false;
    }
    const TScopedHandle handle(OpenExisting(file, GENERIC_WRITE, kShareAll));
    return handle || GetLastError() == ERROR_SHARING_VIOLATION;
}

// A save holds its temporary file locked until after the rename, in whichever process it runs.
void RemoveStaleTemporaries(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW(LongPath(folder / (L"." + target.filename().native() + L".*.tmp")).c_str(),
                         FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::filesystem::path name = found.cFileName;
        if (!IsTemporaryOf(name, target)) {
            continue;
        }
        const TScopedHandle stale(OpenExisting(folder / name, GENERIC_READ | DELETE, kShareAll));
        FILE_DISPOSITION_INFO remove{TRUE};
        if (stale && LockWithoutWaiting(stale.Get())) {
            SetFileInformationByHandle(stale.Get(), FileDispositionInfo, &remove, sizeof remove);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// The temporary file is renamed while still open, and so locked: a sweep in another process
// never takes it for a stale one. MOVEFILE_WRITE_THROUGH returns once the rename is on disk.
TReplaceResult ReplaceWhole(const std::filesystem::path& target, std::string_view bytes,
                            std::optional<TKeptPermissions> permissions) {
    std::filesystem::path temporary;
    TScopedHandle created;
    // A name already taken, or a new file that another save's sweep took before this one could
    // lock it, only means another name.
    for (int attempt = 0; attempt < 100 && !created; ++attempt) {
        temporary = TemporaryBeside(target, GetCurrentProcessId());
        created.Reset(CreateFileW(LongPath(temporary).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | permissions.value_or(0), nullptr));
        if (!created) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT
                       ? TReplaceResult::DirectoryRefuses
                       : TReplaceResult::Failed;
        }
        if (!LockWithoutWaiting(created.Get()) || DeletePending(created.Get())) {
            created.Reset();
        }
    }
    if (!created) {
        return TReplaceResult::Failed;
    }
    const bool flushed = WriteAll(created.Get(), bytes, 0) && FlushFileBuffers(created.Get());
    if (!flushed || !MoveFileExW(LongPath(temporary).c_str(), LongPath(target).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        created.Reset();
        DeleteFileW(LongPath(temporary).c_str());
        if (!flushed) {
            return TReplaceResult::Failed;
        }
        // Under Wine, a FUSE FAT (fusefat 0.3) takes a new file but moves none over another.
        if (error == ERROR_ALREADY_EXISTS) {
            return TReplaceResult::DirectoryRefuses;
        }
        // A target open without FILE_SHARE_DELETE refuses the rename with ERROR_ACCESS_DENIED,
        // as an access list would: only the probe tells the two apart.
        const bool held = (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
                          HeldByAnother(target);
        return held ? TReplaceResult::Held : TReplaceResult::Failed;
    }
    return TReplaceResult::Replaced;
}

// Asking for deletion, and letting every other opener do anything, is refused with a sharing
// violation only by an opener that shares no deletion; a refusal of access (an access list)
// answers otherwise. The probe takes nothing: its handle is closed at once.
bool HeldByAnother(const std::filesystem::path& file) {
    const TScopedHandle probe(OpenExisting(file, DELETE, kShareAll));
    return !probe && GetLastError() == ERROR_SHARING_VIOLATION;
}

// No other writer is let in meanwhile, unless one holds the file open already and lets others
// write it (a sync client, a scanner): the write then goes on beside it. The space for the
// longer bytes is asked for first; a file system that gives none still takes the write, and the
// undo covers one that fails part-way.
bool OverwriteInPlace(const std::filesystem::path& target, std::string_view before,
                      std::string_view after) {
    TScopedHandle handle(OpenExisting(target, GENERIC_WRITE, FILE_SHARE_READ));
    if (!handle && GetLastError() == ERROR_SHARING_VIOLATION) {
        handle.Reset(OpenExisting(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));
    }
    if (!handle) {
        return false;
    }
    FILE_ALLOCATION_INFO space{};
    space.AllocationSize.QuadPart = static_cast<LONGLONG>(after.size());
    SetFileInformationByHandle(handle.Get(), FileAllocationInfo, &space, sizeof space);
    const auto firstChange =
        static_cast<std::size_t>(std::ranges::mismatch(before, after).in1 - before.begin());
    if (!WriteAll(handle.Get(), after.substr(firstChange), firstChange)) {
        WriteAll(handle.Get(), before.substr(firstChange), firstChange);
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(before.size());
        SetFileInformationByHandle(handle.Get(), FileEndOfFileInfo, &end, sizeof end);
        return false;
    }
    return FlushFileBuffers(handle.Get());
}

}  // namespace pyramona
