#pragma once
// This user's folders for the program, as the XDG base directories name them.

#include <filesystem>
#include <optional>

namespace pyramona {

// $XDG_STATE_HOME/pyramona, or ~/.local/state/pyramona when XDG_STATE_HOME holds no absolute
// path; nothing when HOME holds none either. Neither made nor checked.
std::optional<std::filesystem::path> StateFolder();

// $XDG_RUNTIME_DIR/pyramona, the folder for what lasts only while the user is logged in;
// nothing when XDG_RUNTIME_DIR holds no absolute path. Neither made nor checked.
std::optional<std::filesystem::path> RuntimeFolder();

// `folder`, made when missing (each folder made with mode 0700, as the base directories ask),
// when it is a folder of this user's own, not a link; nothing otherwise.
std::optional<std::filesystem::path> MakeOwnFolder(const std::filesystem::path& folder);

}  // namespace pyramona
