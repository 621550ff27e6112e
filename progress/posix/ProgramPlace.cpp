/*
 * Answers questions about where the program lies and what is found there: the executable's path,
 * the folder it was started from, what kind of entry a path is, and whether a save can be written
 * in a folder. The functions share no state and can be called in any order. Failures come back as
 * an empty result or a TLookup value.
 */
#include "ProgramPlace.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include "SystemCalls.h"

namespace pyramona {

// The link names the executable even after it was moved or replaced ("… (deleted)"): only its
// folder is used.
std::optional<std::filesystem::path> RunningExecutable() {
    char executable[PATH_MAX];
    const ssize_t length = sys::ReadLink("/proc/self/exe", executable, sizeof executable);
    // readlink cuts a long path silently and adds no terminator, so a completely filled buffer
    // counts as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof executable) {
        return std::nullopt;
    }
    return std::filesystem::path(std::string(executable, static_cast<std::size_t>(length)));
}

// The name the program was started by, as the kernel kept it.
std::filesystem::path GuessedProgramFolder() {
    const auto* startedAs = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (startedAs == nullptr || *startedAs == '\0') {
        return {};
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(startedAs, error);
    return (error ? std::filesystem::path(startedAs) : absolute).parent_path();
}

TLookup LookAt(const std::filesystem::path& path) {
    struct stat status {};
    // lstat does not follow links, so even a link to a regular file is Other.
    if (::lstat(path.c_str(), &status) == 0) {
        return S_ISREG(status.st_mode) ? TLookup::RegularFile : TLookup::Other;
    }
    switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return TLookup::Missing;
        case ENAMETOOLONG:
            return TLookup::TooLong;
        default:
            return TLookup::Unknown;
    }
}

bool FolderTakesTheSave(const std::filesystem::path& programFolder) {
    const std::filesystem::path beside = programFolder / "work.ini";
    // Either is enough: a writable work.ini counts even in a folder that takes no new files.
    return ::access(programFolder.c_str(), W_OK | X_OK) == 0 || ::access(beside.c_str(), W_OK) == 0;
}

bool IsNamed(std::string_view name, std::string_view other) {
    return name == other;
}

}  // namespace pyramona
