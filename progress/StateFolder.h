#pragma once
// This user's folders for the program: as the XDG base directories name them on Linux, under
// the user's local application data on Windows.

#include <filesystem>
#include <optional>

namespace pyramona {

// Where this user's own copies of the count are kept. Linux: $XDG_STATE_HOME/pyramona, or
// ~/.local/state/pyramona when XDG_STATE_HOME holds no absolute path; nothing when HOME holds
// none either. Windows: %LOCALAPPDATA%\Pyramona; nothing when LOCALAPPDATA holds no absolute
// path. Neither made nor checked.
std::optional<std::filesystem::path> StateFolder();

// `folder`, made when missing, when it is a folder of this user's own, not a link; nothing
// otherwise. On Linux each folder made has mode 0700, as the base directories ask; on Windows
// it inherits the user's own profile's protection.
std::optional<std::filesystem::path> MakeOwnFolder(const std::filesystem::path& folder);

}  // namespace pyramona
