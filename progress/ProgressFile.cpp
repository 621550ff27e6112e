#include "ProgressFile.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include "Errors.h"
#include "IniFile.h"
#include "IntegerText.h"
#include "StateFolder.h"
#include "SystemCalls.h"

namespace pyramona {
namespace {

constexpr std::string_view kSection = "Progress";
constexpr std::string_view kKey = "Count";
constexpr std::string_view kDefaultCount = "2";
constexpr std::string_view kFileName = "work.ini";
// Marks a program folder's component in the own copies' tree that would otherwise be named like
// a copy, or like a marked one (see OwnCopyFor).
constexpr char kEscape = '%';

// What a message can name when the executable's directory is unknown: the file beside the
// name the program was started by, as the kernel kept it, or the bare file name.
std::filesystem::path GuessedProgressFilePath() {
    const auto* startedAs = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (startedAs == nullptr || *startedAs == '\0') {
        return kFileName;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(startedAs, error);
    return (error ? std::filesystem::path(startedAs) : absolute).parent_path() / kFileName;
}

// Whether a save can be made beside the executable: its folder takes a new file, or the
// work.ini there can be written in place.
bool FolderTakesTheSave(const std::filesystem::path& programFolder) {
    const std::filesystem::path beside = programFolder / kFileName;
    return ::access(programFolder.c_str(), W_OK | X_OK) == 0 || ::access(beside.c_str(), W_OK) == 0;
}

}  // namespace

TProgressPlace BuiltProgressPlace() {
#ifdef PYRAMONA_PROGRESS_PER_USER
    return TProgressPlace::PerUser;
#else
    return TProgressPlace::BesideTheProgram;
#endif
}

std::filesystem::path OwnCopyFor(const std::filesystem::path& programFolder,
                                 const std::filesystem::path& stateFolder) {
    std::filesystem::path copy = stateFolder / "folders";
    for (const std::filesystem::path& component : programFolder.relative_path()) {
        const std::string& name = component.native();
        if (!name.empty()) {
            copy /= name == kFileName || name.starts_with(kEscape) ? kEscape + name : name;
        }
    }
    return copy / kFileName;
}

namespace {

// The user's own copy for `programFolder` as the release before named it, with no component
// marked.
std::filesystem::path UnmarkedOwnCopyFor(const std::filesystem::path& programFolder,
                                         const std::filesystem::path& stateFolder) {
    return stateFolder / "folders" / programFolder.relative_path() / kFileName;
}

}  // namespace

TProgressFile FindProgressFile(const std::filesystem::path& programFolder,
                               const std::optional<std::filesystem::path>& stateFolder,
                               TProgressPlace place) {
    const std::filesystem::path beside = programFolder / kFileName;
    if (!stateFolder) {
        return {beside, false, std::nullopt};
    }
    if (place == TProgressPlace::PerUser) {
        return {*stateFolder / kFileName, true, std::nullopt};
    }
    const std::filesystem::path own = OwnCopyFor(programFolder, *stateFolder);
    struct stat status {};
    if (::lstat(own.c_str(), &status) == 0) {
        return {own, true, std::nullopt};
    }
    if (errno == ENAMETOOLONG) {
        return {beside, false, std::nullopt, !FolderTakesTheSave(programFolder)};
    }
    // A copy that may be there but cannot be looked at (a folder on its way that may not be
    // searched, an I/O error) is not taken for none: its load then says it cannot be read, and
    // nothing is written over it.
    if (errno != ENOENT && errno != ENOTDIR) {
        return {own, true, std::nullopt};
    }
    // The release before kept this folder's copy here: it is this folder's count.
    const std::filesystem::path unmarked = UnmarkedOwnCopyFor(programFolder, *stateFolder);
    if (unmarked != own && ::lstat(unmarked.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        return {own, true, unmarked};
    }
    if (FolderTakesTheSave(programFolder)) {
        return {beside, false, std::nullopt};
    }
    return {own, true,
            ::lstat(beside.c_str(), &status) == 0 ? std::optional(beside) : std::nullopt};
}

std::optional<TProgressFile> FindProgressFile() {
    // The link names the executable even after it was moved or replaced ("… (deleted)"):
    // only its directory part is used.
    char executable[PATH_MAX];
    const ssize_t length = sys::ReadLink("/proc/self/exe", executable, sizeof executable);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof executable) {
        return std::nullopt;
    }
    const std::filesystem::path program(std::string(executable, static_cast<std::size_t>(length)));
    return FindProgressFile(program.parent_path(), StateFolder(), BuiltProgressPlace());
}

std::optional<std::filesystem::path> ProgressFilePath() {
    const std::optional<TProgressFile> file = FindProgressFile();
    return file ? std::optional(file->path) : std::nullopt;
}

std::int64_t LoadCount() {
    const std::optional<TProgressFile> file = FindProgressFile();
    if (!file) {
        throw EIniFileError("Unable to read " + GuessedProgressFilePath().string());
    }
    return LoadCount(*file);
}

std::int64_t LoadCount(const TProgressFile& file) {
    const TIniFile ini(file.path, file.startsFrom);
    return StrToInt64(ini.ReadString(kSection, kKey, kDefaultCount));
}

std::int64_t LoadCount(const std::filesystem::path& file) {
    return LoadCount(TProgressFile{file, false, std::nullopt});
}

void SaveCount(std::int64_t count) {
    const std::optional<TProgressFile> file = FindProgressFile();
    if (!file) {
        throw EIniFileError("Unable to write to " + GuessedProgressFilePath().string());
    }
    SaveCount(*file, count);
}

void SaveCount(const TProgressFile& file, std::int64_t count) {
    if (file.perUser && !MakeOwnFolder(file.path.parent_path())) {
        throw EIniFileError("Unable to write to " + file.path.string());
    }
    TIniFile ini(file.path, file.startsFrom);
    try {
        ini.WriteString(kSection, kKey, Int64ToStr(count));
    } catch (const EIniFileError& failure) {
        if (!file.ownCopyTooLong) {
            throw;
        }
        throw EIniFileError(std::string(failure.what()) +
                            " (its folder takes no save, and a copy of your own for it would "
                            "have a path too long for the system)");
    }
}

void SaveCount(const std::filesystem::path& file, std::int64_t count) {
    SaveCount(TProgressFile{file, false, std::nullopt}, count);
}

}  // namespace pyramona
