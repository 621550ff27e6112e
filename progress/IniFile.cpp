#include "IniFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "Errors.h"
#include "IniText.h"
#include "SystemCalls.h"

namespace pyramona {
namespace {

// A file descriptor, closed when it goes out of scope.
class TFileDescriptor {
  public:
    explicit TFileDescriptor(int fd) : FFd(fd) {}
    ~TFileDescriptor() {
        if (FFd >= 0) {
            sys::Close(FFd);
        }
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    // Closes now, reporting whether the last writes were taken.
    bool Close() { return sys::Close(std::exchange(FFd, -1)) == 0; }

  private:
    int FFd;
};

// The bytes and permission bits of an existing file.
struct TExisting {
    std::string bytes;
    mode_t mode = 0;
};

bool ReadAll(int fd, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = sys::Read(fd, buffer, sizeof buffer);
        if (count == 0) {
            return true;
        }
        if (count < 0 && errno != EINTR) {
            return false;
        }
        if (count > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
    }
}

bool WriteAll(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t count = sys::PWrite(fd, bytes.data(), bytes.size(), offset);
        if (count < 0 && errno != EINTR) {
            return false;
        }
        if (count > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
            offset += count;
        }
    }
    return true;
}

enum class TReadResult { Missing, Read, Failed };

// Reads the whole of `file`, a path that ResolveLinks gave. Missing when there is no such file
// (ENOENT, ENOTDIR); Failed for one that exists but cannot be read or is no regular file, as its
// contents could then be neither loaded nor kept by a save. Opening never waits, so that a FIFO
// or a device named like the file is refused instead of blocking, and never follows a link put
// there since the path was resolved.
TReadResult ReadExisting(const std::filesystem::path& file, TExisting& existing) {
    TFileDescriptor fd(
        sys::Open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    if (!fd.Valid()) {
        return errno == ENOENT || errno == ENOTDIR ? TReadResult::Missing : TReadResult::Failed;
    }
    struct stat status {};
    if (sys::FStat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !ReadAll(fd.Get(), existing.bytes)) {
        return TReadResult::Failed;
    }
    existing.mode = status.st_mode & 07777;
    return TReadResult::Read;
}

// Whether the link `link`, of status `linkStatus`, may be followed. The rule is the kernel's
// own for links it follows (fs.protected_symlinks): in a folder that is sticky and writable by
// all, such as /tmp, only a link of this user's own or of the folder's owner, as anyone may
// plant one there.
bool MayFollow(const std::filesystem::path& link, const struct stat& linkStatus) {
    const std::filesystem::path folder = link.parent_path().empty() ? "." : link.parent_path();
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0) {
        return false;
    }
    const bool shared =
        (folderStatus.st_mode & S_ISVTX) != 0 && (folderStatus.st_mode & S_IWOTH) != 0;
    return !shared || linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == folderStatus.st_uid;
}

// The file the bytes go to: `file` followed through its symbolic links, each resolved from the
// directory it stands in, to a path that is no link. That path need not exist yet, so a
// dangling link gets its target created. A chain of more than 40 links (a loop) is left as it
// is; opening it then fails. Nothing when a link on the way may not be followed (MayFollow).
std::optional<std::filesystem::path> ResolveLinks(const std::filesystem::path& file) {
    std::filesystem::path current = file;
    for (int step = 0; step < 40; ++step) {
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return current;
        }
        if (!MayFollow(current, link)) {
            return std::nullopt;
        }
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) {
            return current;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

// The temporary files of a save of `target`: ".<name>.<pid>.<serial>.tmp" beside it. The
// process id and serial only make the name unique; whether a save still uses one is told by
// its lock (see ReplaceWhole).
std::string TemporaryPrefix(const std::filesystem::path& target) {
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += '.';
    return prefix;
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> serial{0};
    std::filesystem::path temporary = target;
    temporary.replace_filename(TemporaryPrefix(target) + std::to_string(::getpid()) + "." +
                               std::to_string(++serial) + ".tmp");
    return temporary;
}

// Whether `digits` is a number as TemporaryBeside writes one: decimal digits, the first not 0.
bool IsWrittenNumber(std::string_view digits) {
    return !digits.empty() && digits.front() >= '1' && digits.front() <= '9' &&
           std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `name` is exactly of the form of the temporary files of `target`:
// ".<name>.<pid>.<serial>.tmp", each number as TemporaryBeside writes it.
bool IsTemporaryOf(std::string_view name, const std::filesystem::path& target) {
    const std::string prefix = TemporaryPrefix(target);
    constexpr std::string_view suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
        return false;
    }
    const std::string_view numbers =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dot = numbers.find('.');
    return dot != std::string_view::npos && IsWrittenNumber(numbers.substr(0, dot)) &&
           IsWrittenNumber(numbers.substr(dot + 1));
}

// Removes the temporary files of `target` that no save holds: those that saves left behind
// when they were killed between making their temporary file and renaming it. A save holds its
// temporary file locked until after the rename, in whichever process or container it runs.
// Only housekeeping: a directory that cannot be listed (one that may be entered but not read,
// or an I/O error part-way) is swept as far as it can be, and the save goes on.
void RemoveStaleTemporaries(const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::directory_iterator entry(
        target.parent_path().empty() ? "." : target.parent_path(), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (!IsTemporaryOf(entry->path().filename().native(), target)) {
            continue;
        }
        const TFileDescriptor fd(sys::Open(
            entry->path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
        if (fd.Valid() && sys::Flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
            sys::Unlink(entry->path().c_str());
        }
    }
}

enum class TReplaceResult { Replaced, DirectoryRefuses, Failed };

// Writes a new file beside `target` and renames it over `target`: either the whole new file
// is there afterwards or the old one is untouched. DirectoryRefuses when the directory takes
// no new file (no permission, or a read-only file system); Failed on any other failure.
TReplaceResult ReplaceWhole(const std::filesystem::path& target, std::string_view bytes,
                            std::optional<mode_t> mode) {
    std::filesystem::path temporary;
    int created = -1;
    // A name already taken (left by a killed save whose process id came round again), or a new
    // file that another save's sweep took before this one could lock it, only means another
    // name. A file system without locks still takes the save.
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        temporary = TemporaryBeside(target);
        created = sys::Open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
        if (created < 0 && errno != EEXIST) {
            return errno == EACCES || errno == EPERM || errno == EROFS
                       ? TReplaceResult::DirectoryRefuses
                       : TReplaceResult::Failed;
        }
        struct stat status {};
        if (created >= 0 &&
            ((sys::Flock(created, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
             (sys::FStat(created, &status) == 0 && status.st_nlink == 0))) {
            sys::Close(std::exchange(created, -1));
        }
    }
    TFileDescriptor fd(created);
    if (!fd.Valid()) {
        return TReplaceResult::Failed;
    }
    // The file stays open, and so locked, until it has its new name: a sweep in another
    // process can never take it for a stale one. Once it is flushed, its close can lose
    // nothing.
    const bool written =
        WriteAll(fd.Get(), bytes, 0) && (!mode || sys::FChmod(fd.Get(), *mode) == 0) &&
        sys::FSync(fd.Get()) == 0 && sys::Rename(temporary.c_str(), target.c_str()) == 0;
    if (!written) {
        sys::Unlink(temporary.c_str());
        return TReplaceResult::Failed;
    }
    fd.Close();
    // Makes the rename itself durable. Some file systems refuse to sync a directory; the new
    // file is in place all the same, so that is not a failure.
    TFileDescriptor directory(
        sys::Open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Valid()) {
        sys::FSync(directory.Get());
    }
    return TReplaceResult::Replaced;
}

// The last resort for a directory that takes no new file while the file itself is writable:
// `after` is written over `before` where the file stands. `after` is never shorter than
// `before` (see WriteString), so the file never has to be cut, and its changed bytes go out
// in one write, after the space for them is reserved. A write that fails part-way is undone;
// only when the final flush or close fails do the new bytes stay, and the save still fails.
bool OverwriteInPlace(const std::filesystem::path& target, std::string_view before,
                      std::string_view after) {
    TFileDescriptor fd(
        sys::Open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    if (!fd.Valid()) {
        return false;
    }
    // A file system that reserves no space (NFSv3, some FUSE ones) takes the write without;
    // the undo below still covers a write that fails part-way.
    if (after.size() > before.size() &&
        sys::FAllocate(fd.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(after.size())) != 0 &&
        errno != EOPNOTSUPP) {
        return false;
    }
    const auto firstChange =
        static_cast<std::size_t>(std::ranges::mismatch(before, after).in1 - before.begin());
    const auto offset = static_cast<off_t>(firstChange);
    if (!WriteAll(fd.Get(), after.substr(firstChange), offset)) {
        WriteAll(fd.Get(), before.substr(firstChange), offset);
        sys::FTruncate(fd.Get(), static_cast<off_t>(before.size()));
        return false;
    }
    return sys::FSync(fd.Get()) == 0 && fd.Close();
}

[[noreturn]] void ThrowReadError(const std::filesystem::path& file) {
    throw EIniFileError("Unable to read " + file.string());
}

[[noreturn]] void ThrowWriteError(const std::filesystem::path& file) {
    throw EIniFileError("Unable to write to " + file.string());
}

// Reads `file`, followed through its links as far as they may be followed, into `existing`.
TReadResult ReadThroughLinks(const std::filesystem::path& file, TExisting& existing) {
    const std::optional<std::filesystem::path> target = ResolveLinks(file);
    return target ? ReadExisting(*target, existing) : TReadResult::Failed;
}

}  // namespace

TIniFile::TIniFile(std::filesystem::path fileName, std::optional<std::filesystem::path> startsFrom)
    : FFileName(std::move(fileName)), FStartsFrom(std::move(startsFrom)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
    TExisting existing;
    std::filesystem::path read = FFileName;
    TReadResult result = ReadThroughLinks(FFileName, existing);
    if (result == TReadResult::Missing && FStartsFrom) {
        read = *FStartsFrom;
        result = ReadThroughLinks(read, existing);
    }
    if (result == TReadResult::Failed) {
        ThrowReadError(read);
    }
    if (result == TReadResult::Missing) {
        return std::string(fallback);
    }
    std::optional<std::string> value = FindIniValue(existing.bytes, section, key);
    if (!value) {
        return std::string(fallback);
    }
    value->resize(std::min({value->size(), value->find('\0'), kMaxValueLength}));
    return *value;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::optional<std::filesystem::path> resolved = ResolveLinks(FFileName);
    if (!resolved) {
        ThrowWriteError(FFileName);
    }
    const std::filesystem::path& target = *resolved;
    TExisting existing;
    const TReadResult read = ReadExisting(target, existing);
    if (read == TReadResult::Failed) {
        ThrowWriteError(FFileName);
    }
    const bool exists = read == TReadResult::Read;
    if (!exists && FStartsFrom && ReadThroughLinks(*FStartsFrom, existing) == TReadResult::Failed) {
        ThrowWriteError(FFileName);
    }
    // A file that may not be written stays as it is, even where the directory would let a new
    // file take its place.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        ThrowWriteError(FFileName);
    }
    RemoveStaleTemporaries(target);
    const std::string bytes = WithIniValue(existing.bytes, section, key, value);
    switch (ReplaceWhole(target, bytes, exists ? std::optional(existing.mode) : std::nullopt)) {
        case TReplaceResult::Replaced:
            return;
        case TReplaceResult::Failed:
            ThrowWriteError(FFileName);
        case TReplaceResult::DirectoryRefuses:
            break;
    }
    if (!exists) {
        ThrowWriteError(FFileName);
    }
    // In place, a shorter value is followed by blanks (which reading ignores) up to the old
    // length, so that the file keeps its size and never holds a cut-off old tail.
    const std::size_t shortBy =
        existing.bytes.size() - std::min(existing.bytes.size(), bytes.size());
    const std::string inPlace = shortBy == 0
                                    ? bytes
                                    : WithIniValue(existing.bytes, section, key,
                                                   std::string(value) + std::string(shortBy, ' '));
    if (!OverwriteInPlace(target, existing.bytes, inPlace)) {
        ThrowWriteError(FFileName);
    }
}

}  // namespace pyramona
