#pragma once
// Paths of any length for the wide functions of Windows, which take more than MAX_PATH
// characters only behind the "\\?\" prefix.

#include <filesystem>
#include <string>

namespace pyramona {

// `path` made absolute (from the current folder, when relative), its separators backslashes
// and its "." and ".." resolved, behind "\\?\" ("\\?\UNC\" for a share): the form every wide
// function takes at any length. A path that has the prefix already is left as it is.
std::wstring LongPath(const std::filesystem::path& path);

// `path` without a "\\?\" or "\\?\UNC\" prefix: as the user knows it, for messages and names.
std::filesystem::path WithoutLongPrefix(const std::wstring& path);

}  // namespace pyramona
