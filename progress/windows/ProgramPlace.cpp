#include "ProgramPlace.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "LongPath.h"
#include "ScopedHandle.h"
#include "TemporaryNames.h"

namespace pyramona {

// The buffer grows until the whole path fits: a program may lie deeper than MAX_PATH.
std::optional<std::filesystem::path> RunningExecutable() {
    std::wstring executable(MAX_PATH, L'\0');
    while (executable.size() <= 32768) {
        const DWORD length =
            GetModuleFileNameW(nullptr, executable.data(), static_cast<DWORD>(executable.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < executable.size()) {
            executable.resize(length);
            return WithoutLongPrefix(executable);
        }
        executable.resize(executable.size() * 2);
    }
    return std::nullopt;
}

// Windows always tells the executable's path; a message without it names the file alone.
std::filesystem::path GuessedProgramFolder() {
    return {};
}

// The attributes of a link (a reparse point) are its own: it is not followed.
TLookup LookAt(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0
                   ? TLookup::Other
                   : TLookup::RegularFile;
    }
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return TLookup::Missing;
        case ERROR_FILENAME_EXCED_RANGE:
            return TLookup::TooLong;
        default:
            return TLookup::Unknown;
    }
}

// Windows' permissions are access lists that no attribute tells: the folder is asked by making
// a file there, named as a save's temporary file so that a probe cut off is swept as one, and
// gone again when closed.
bool FolderTakesTheSave(const std::filesystem::path& programFolder) {
    const std::filesystem::path beside = programFolder / L"work.ini";
    const TScopedHandle probe(CreateFileW(
        LongPath(TemporaryBeside(beside, GetCurrentProcessId())).c_str(), GENERIC_WRITE, 0, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (probe) {
        return true;
    }
    const TScopedHandle existing(CreateFileW(LongPath(beside).c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                             nullptr));
    return static_cast<bool>(existing);
}

bool IsNamed(std::string_view name, std::string_view other) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return std::ranges::equal(name, other, [&](char a, char b) { return lower(a) == lower(b); });
}

}  // namespace pyramona
