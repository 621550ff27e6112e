/*
 * Derives the per-user state path from the environment without touching the disk, and separately
 * creates a folder with its missing parents, judging success by what then stands there.
 */
#include "StateFolder.h"

#include <windows.h>

#include <string>

#include "LongPath.h"

namespace pyramona {

std::optional<std::filesystem::path> StateFolder() {
    std::wstring value(MAX_PATH, L'\0');
    DWORD length =
        GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), static_cast<DWORD>(value.size()));
    // Too small a buffer yields the size needed with the terminator: 300 characters give 301, then
    // the second call returns 300, which passes the check below.
    if (length >= value.size()) {
        value.resize(length);
        length = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(),
                                         static_cast<DWORD>(value.size()));
    }
    if (length == 0 || length >= value.size()) {
        return std::nullopt;
    }
    value.resize(length);
    const std::filesystem::path folder(value);
    if (!folder.is_absolute()) {
        return std::nullopt;
    }
    return folder / L"Pyramona";
}

// The local application data lies in the user's own profile, which only they (and the
// administrators) may enter: a folder made there inherits that protection.
std::optional<std::filesystem::path> MakeOwnFolder(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        // Failure is ignored because parents usually exist already; the attributes read after the
        // loop decide.
        CreateDirectoryW(LongPath(made).c_str(), nullptr);
    }
    const DWORD attributes = GetFileAttributesW(LongPath(folder).c_str());
    // A link is refused even when it leads to a directory.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace pyramona
