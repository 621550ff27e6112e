#pragma once
// The folder of this user's for what lasts only while they are logged in, which only the POSIX
// systems name (the claim's lock and socket lie there).

#include <filesystem>
#include <optional>

namespace pyramona {

// $XDG_RUNTIME_DIR/pyramona; nothing when XDG_RUNTIME_DIR holds no absolute path. Neither made
// nor checked.
std::optional<std::filesystem::path> RuntimeFolder();

}  // namespace pyramona
