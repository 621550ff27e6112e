/*
 * Derives this user's state and runtime folders from environment variables, and makes a folder on
 * request. The two lookups only build paths; MakeOwnFolder alone touches the disk, for whatever
 * path it is given.
 */
#include "StateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "RuntimeFolder.h"

namespace pyramona {
namespace {

// The absolute path in environment variable `name`, if it holds one.
std::optional<std::filesystem::path> AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An unset, empty or relative value counts as none, which lets StateFolder fall back to HOME.
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

}  // namespace

std::optional<std::filesystem::path> StateFolder() {
    if (const auto state = AbsoluteFromEnvironment("XDG_STATE_HOME")) {
        return *state / "pyramona";
    }
    if (const auto home = AbsoluteFromEnvironment("HOME")) {
        return *home / ".local" / "state" / "pyramona";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> RuntimeFolder() {
    const auto runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
    return runtime ? std::optional(*runtime / "pyramona") : std::nullopt;
}

std::optional<std::filesystem::path> MakeOwnFolder(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        // Parents come first: /a/b tries /, /a, then /a/b. Results are ignored, as existing
        // folders make mkdir fail; the lstat below decides.
        made /= part;
        ::mkdir(made.c_str(), 0700);
    }
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace pyramona
