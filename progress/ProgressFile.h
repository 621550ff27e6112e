#pragma once
// The count reached by the search, kept between runs in "work.ini", section "Progress", key
// "Count", as signed decimal text. The file lies beside the executable where that folder can take
// it; otherwise, as with a system install, each user keeps a copy of their own.

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>

namespace pyramona {

// Where the count is kept.
enum class TProgressPlace {
    // Beside the executable, unless that folder takes no save (it takes no new file, and a
    // work.ini there cannot be written) or the user's own copy for that folder exists already:
    // then the user's own copy for that folder (see OwnCopyFor).
    BesideTheProgram,
    // Always the user's one copy, StateFolder()/work.ini: for a build whose executable lies
    // where nothing is written at run time (a distribution's package).
    PerUser,
};

// The place this build keeps the count in (PYRAMONA_PROGRESS at configure time).
TProgressPlace BuiltProgressPlace();

// The file that holds the count.
struct TProgressFile {
    std::filesystem::path path;
    // The user's own copy: its folders are made at the first save.
    bool perUser = false;
    // For a user's own copy not made yet: the work.ini beside the executable that it starts
    // from, as a copy of it whose count the save then replaces.
    std::optional<std::filesystem::path> startsFrom;
    // Beside the executable although its folder takes no save, as the user's own copy for that
    // folder would have a path too long for the system: a failed save says so.
    bool ownCopyTooLong = false;
};

// The user's own copy of the work.ini in `programFolder` (an absolute path), one for each
// program folder: stateFolder/folders/<programFolder without its leading slash>/work.ini, where
// a component of the program folder named "work.ini", or beginning with "%", gets a "%" before
// it. So no folder of that tree is named like a copy, and the copies of any two program
// folders are two files that never stand in each other's way ("/" has folders/work.ini).
std::filesystem::path OwnCopyFor(const std::filesystem::path& programFolder,
                                 const std::filesystem::path& stateFolder);

// The file for `place`, for an executable in `programFolder` and the user's state folder
// `stateFolder` (see StateFolder), found afresh on each call. Beside the executable whenever
// the user's copy cannot be named (no state folder, or a path too long). A copy that may exist
// but cannot be looked at is the file, so that its load reports it instead of another file
// taking its place. Where no copy exists but one that the release before kept for this folder
// does (at the path it had before components named "work.ini" or beginning with "%" were
// marked), the copy starts from that one: its count is taken over once, and it stays as it is.
TProgressFile FindProgressFile(const std::filesystem::path& programFolder,
                               const std::optional<std::filesystem::path>& stateFolder,
                               TProgressPlace place);

// FindProgressFile for the running executable (RunningExecutable), this build's place and
// this user's state folder. Nothing when the running executable cannot be found there.
std::optional<TProgressFile> FindProgressFile();
// The path of FindProgressFile(): the file that messages name.
std::optional<std::filesystem::path> ProgressFilePath();

// The stored count; 2 when the file (nothing at its path, or a path through a file), the section
// or the key is missing.
// A user's copy not made yet is read from the file it starts from.
// Throws EConvertError "'<text>' is not a valid integer value" when the stored text is no
// integer (see StrToInt64), and EIniFileError "Unable to read <path>" when the file exists but
// cannot be read (see TIniFile::ReadString; EIniFileHeld when another program holds it), or when
// the executable's directory cannot be found, <path> then being "work.ini" beside the name the
// program was started by.
std::int64_t LoadCount();
std::int64_t LoadCount(const TProgressFile& file);
std::int64_t LoadCount(const std::filesystem::path& file);

// The load at a run's start, as the one writer of the run is to be made from it (see
// TProgressWriter): the count on disk, or the load's failure; after an EIniFileError (a file
// that is there but could not be read) also that file, which the run must never write over. A
// file held up by another program (EIniFileHeld) is tried again for at most `heldFor` first,
// on the calling thread, with waits from 25 ms doubling.
struct TLoadAtStart {
    std::optional<std::int64_t> onDisk;
    std::optional<std::filesystem::path> unreadFile;
    std::exception_ptr failure;
};
TLoadAtStart LoadAtStart(std::chrono::milliseconds heldFor);

// Stores the count, keeping the rest of the file as it was (for a user's copy not made yet,
// the rest of the file it starts from, which stays untouched). Throws EIniFileError
// "Unable to write to <full path>" when it cannot, and then the file is as it was; when the
// executable's directory cannot be found, <full path> is named as for LoadCount. Where the
// user's own copy could not be named (ownCopyTooLong), the message says why it was not used.
void SaveCount(std::int64_t count);
void SaveCount(const TProgressFile& file, std::int64_t count);
void SaveCount(const std::filesystem::path& file, std::int64_t count);

}  // namespace pyramona
