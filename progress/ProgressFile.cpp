#include "ProgressFile.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Errors.h"
#include "IniFile.h"
#include "IntegerText.h"
#include "PathText.h"
#include "ProgramPlace.h"
#include "StateFolder.h"

namespace pyramona {
namespace {

constexpr std::string_view kSection = "Progress";
constexpr std::string_view kKey = "Count";
constexpr std::string_view kDefaultCount = "2";
constexpr std::string_view kFileName = "work.ini";
// Marks a program folder's component in the own copies' tree that would otherwise be named like
// a copy, or like a marked one (see OwnCopyFor).
constexpr char kEscape = '%';

// What a message can name when the executable's folder is unknown: the file beside the name
// the program was started by, or the bare file name.
std::filesystem::path GuessedProgressFilePath() {
    return GuessedProgramFolder() / kFileName;
}

// The folders of `programFolder`, from its root on, as the own copies' tree names them: on
// Windows the drive ("C:") or the server ("\\server") first, as a folder of its own ("C",
// "server").
std::vector<std::string> ProgramFolderNames(const std::filesystem::path& programFolder) {
    std::vector<std::string> names;
    std::string root = PathText(programFolder.root_name());
    root.erase(0, root.find_first_not_of("\\/"));
    if (!root.empty() && root.back() == ':') {
        root.pop_back();
    }
    if (!root.empty()) {
        names.push_back(root);
    }
    for (const std::filesystem::path& component : programFolder.relative_path()) {
        if (!component.empty()) {
            names.push_back(PathText(component));
        }
    }
    return names;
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
    for (const std::string& name : ProgramFolderNames(programFolder)) {
        const bool marked = IsNamed(name, kFileName) || name.starts_with(kEscape);
        copy /= PathFromText(marked ? kEscape + name : name);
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
    switch (LookAt(own)) {
        case TLookup::RegularFile:
        case TLookup::Other:
            return {own, true, std::nullopt};
        case TLookup::TooLong:
            return {beside, false, std::nullopt, !FolderTakesTheSave(programFolder)};
        // A copy that may be there but cannot be looked at (a folder on its way that may not be
        // searched, an I/O error) is not taken for none: its load then says it cannot be read,
        // and nothing is written over it.
        case TLookup::Unknown:
            return {own, true, std::nullopt};
        case TLookup::Missing:
            break;
    }
    // The release before kept this folder's copy here: it is this folder's count.
    const std::filesystem::path unmarked = UnmarkedOwnCopyFor(programFolder, *stateFolder);
    if (unmarked != own && LookAt(unmarked) == TLookup::RegularFile) {
        return {own, true, unmarked};
    }
    if (FolderTakesTheSave(programFolder)) {
        return {beside, false, std::nullopt};
    }
    return {own, true, LookAt(beside) != TLookup::Missing ? std::optional(beside) : std::nullopt};
}

std::optional<TProgressFile> FindProgressFile() {
    const std::optional<std::filesystem::path> program = RunningExecutable();
    if (!program) {
        return std::nullopt;
    }
    return FindProgressFile(program->parent_path(), StateFolder(), BuiltProgressPlace());
}

std::optional<std::filesystem::path> ProgressFilePath() {
    const std::optional<TProgressFile> file = FindProgressFile();
    return file ? std::optional(file->path) : std::nullopt;
}

std::int64_t LoadCount() {
    const std::optional<TProgressFile> file = FindProgressFile();
    if (!file) {
        throw EIniFileError("Unable to read " + PathText(GuessedProgressFilePath()));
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

// A file that another program holds up for a moment is read once it lets go: tried again after
// 25 ms, each wait twice the one before, for at most `heldFor`, as the window waits for the
// count. Read after all, the file is saved as any other; unread, never written over in the run.
TLoadAtStart LoadAtStart(std::chrono::milliseconds heldFor) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + heldFor;
    std::chrono::milliseconds wait(25);
    TLoadAtStart load;
    try {
        for (;;) {
            try {
                load.onDisk = LoadCount();
                break;
            } catch (const EIniFileHeld&) {
                const Clock::time_point now = Clock::now();
                if (now >= until) {
                    throw;
                }
                std::this_thread::sleep_for(std::min<Clock::duration>(wait, until - now));
                wait *= 2;
            }
        }
    } catch (const EIniFileError&) {
        // Unknown when the executable's folder is; the writer then refuses every save.
        load.unreadFile = ProgressFilePath().value_or(kFileName);
        load.failure = std::current_exception();
    } catch (...) {
        load.failure = std::current_exception();
    }
    return load;
}

void SaveCount(std::int64_t count) {
    const std::optional<TProgressFile> file = FindProgressFile();
    if (!file) {
        throw EIniFileError("Unable to write to " + PathText(GuessedProgressFilePath()));
    }
    SaveCount(*file, count);
}

void SaveCount(const TProgressFile& file, std::int64_t count) {
    if (file.perUser && !MakeOwnFolder(file.path.parent_path())) {
        throw EIniFileError("Unable to write to " + PathText(file.path));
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
