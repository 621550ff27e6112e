#pragma once
// What ProgressFile.cpp asks of the system about the program and the places its count may lie
// in: the steps that differ between the systems, each system's in its own folder (posix/,
// windows/).

#include <filesystem>
#include <optional>
#include <string_view>

namespace pyramona {

// The running executable's full path: from /proc/self/exe on Linux, GetModuleFileNameW on
// Windows (without a "\\?\" prefix). Nothing when the system does not tell it. Any thread.
std::optional<std::filesystem::path> RunningExecutable();

// What a message names as the executable's folder when RunningExecutable tells nothing: the
// folder of the name the program was started by, as far as it is known; empty otherwise.
std::filesystem::path GuessedProgramFolder();

// What stands at a path, without following a link there.
enum class TLookup {
    RegularFile,
    Other,    // a folder, a link, a device
    Missing,  // nothing, nor the folder it would be in
    TooLong,  // a path too long for the system
    Unknown,  // it may be there, but cannot be looked at (a folder that may not be searched)
};
TLookup LookAt(const std::filesystem::path& path);

// Whether a save can be made in `programFolder`: it takes a new file, or the work.ini there can
// be written in place.
bool FolderTakesTheSave(const std::filesystem::path& programFolder);

// Whether the file name `name` names the same file as `other` in a folder of this system:
// exactly on POSIX, regardless of ASCII letter case on Windows.
bool IsNamed(std::string_view name, std::string_view other);

}  // namespace pyramona
