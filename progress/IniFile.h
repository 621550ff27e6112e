#pragma once
// One INI file on disk, read and written one value at a time. Each call opens, reads or
// writes and closes the file again; nothing is kept open between calls.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pyramona {

class TIniFile {
  public:
    // The longest value ReadString returns; longer ones are cut to this many characters.
    static constexpr std::size_t kMaxValueLength = 2047;

    // The file `fileName`; while it does not exist, it reads as `startsFrom` when given, and
    // its first write starts from that file's contents, which stays as it is.
    explicit TIniFile(std::filesystem::path fileName,
                      std::optional<std::filesystem::path> startsFrom = std::nullopt);

    const std::filesystem::path& FileName() const { return FFileName; }

    // The value of `key` in `section` (see FindIniValue), ended at its first NUL byte and cut
    // to kMaxValueLength characters; `fallback` when there is no such file (nor the folder it
    // would be in) or it holds no such key. Links are followed as WriteString follows them.
    // Throws EIniFileError "Unable to read <file name>" when the file exists but cannot be read,
    // is no regular file, or is reached through a link that may not be followed; EIniFileHeld
    // "Unable to read <file name>: another program has it open" when another program holds it
    // open, letting no one read it.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;

    // Sets `key` in `section` to `value` (see WithIniValue), creating the file when missing.
    // On POSIX a symbolic link is followed, link by link, to the file it names, which is created
    // there when missing; but, as the kernel's fs.protected_symlinks rule has it, a link in a
    // folder that is sticky and writable by all (/tmp) only when it belongs to this user or to
    // the folder's owner. The new file replaces the old one whole: written beside it under a
    // name of its own, locked while in use, flushed to disk and renamed over it, with the old
    // permissions (attributes, on Windows). Temporary files that no save holds locked (left by
    // killed saves) are removed first. Only when the directory takes no new file (no permission,
    // a read-only file system), or where another program holds the file so that it cannot be
    // replaced but lets others write it, is an existing, writable file overwritten in place,
    // with a shorter value padded by blanks to the old length.
    // Throws EIniFileError "Unable to write to <file name>" on any failure (EIniFileHeld, with
    // ": another program has it open", when a holder let it be neither replaced nor written),
    // and then the file is as it was, unless only the final flush of an in-place write failed.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

  private:
    std::filesystem::path FFileName;
    std::optional<std::filesystem::path> FStartsFrom;
};

}  // namespace pyramona
