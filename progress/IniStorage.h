#pragma once
// How a TIniFile reaches the disk: the steps of a load and a save that differ between the
// systems, each system's in its own folder (posix/, windows/). Used by IniFile.cpp alone.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pyramona {

// What a save keeps of the file it replaces: its permission bits (POSIX) or its attributes
// (Windows).
using TKeptPermissions = unsigned;

// An existing file's bytes, and what a save keeps of it.
struct TStoredFile {
    std::string bytes;
    TKeptPermissions permissions = 0;
};

enum class TReadResult { Missing, Read, Failed };
enum class TReplaceResult { Replaced, DirectoryRefuses, Held, Failed };

// The file the bytes of `file` are read from and go to: on POSIX, `file` followed through its
// symbolic links, link by link, to a path that is no link (which need not exist), nothing when
// a link on the way may not be followed (see posix/IniStorage.cpp); on Windows, `file` itself.
std::optional<std::filesystem::path> ResolveLinks(const std::filesystem::path& file);

// Reads the whole of `file`, a path ResolveLinks gave. Missing when there is no such file (nor
// the folder it would be in); Failed for one that exists but cannot be read or is no regular
// file, as its contents could then be neither loaded nor kept by a save. Never waits on a FIFO
// or a device named like the file.
TReadResult ReadStored(const std::filesystem::path& file, TStoredFile& stored);

// Whether the existing `file` may be written: one that may not stays as it is, even where its
// folder would let a new file take its place.
bool MayWrite(const std::filesystem::path& file);

// Removes the temporary files of saves of `target` (see TemporaryNames.h) that no save holds:
// those left by saves killed between making their temporary file and renaming it. Only
// housekeeping: a folder that cannot be listed is swept as far as it can be.
void RemoveStaleTemporaries(const std::filesystem::path& target);

// Writes a new file beside `target`, flushed to disk, and renames it over `target`: either the
// whole new file is there afterwards, or the old one is untouched. The new file gets
// `permissions`, when given. DirectoryRefuses when the folder takes no new file (no permission,
// a read-only file system), or puts none in the place of another (a FUSE FAT); Held when another
// program holds `target` open so that it cannot be replaced (see HeldByAnother); Failed on any
// other failure.
TReplaceResult ReplaceWhole(const std::filesystem::path& target, std::string_view bytes,
                            std::optional<TKeptPermissions> permissions);

// Whether another program holds the existing `file` open, sharing no deletion with others, so
// that it can be neither replaced nor deleted while it does: a hold that ends by itself, unlike
// a refusal of access. Never on POSIX, where nothing holds a file this way.
bool HeldByAnother(const std::filesystem::path& file);

// The last resort for a folder that takes no new file, or none in the place of the old one, or
// for a file held by another program that lets others write it, while the file itself is
// writable: `after`, never shorter than `before`, is written over
// `before` where the file stands. A write that fails part-way is undone; only when the final
// flush fails do the new bytes stay, and the save still fails.
bool OverwriteInPlace(const std::filesystem::path& target, std::string_view before,
                      std::string_view after);

}  // namespace pyramona
