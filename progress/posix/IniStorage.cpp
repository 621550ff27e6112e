#include "IniStorage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "SystemCalls.h"
#include "TemporaryNames.h"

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

}  // namespace

// Opening never waits, so that a FIFO or a device named like the file is refused instead of
// blocking, and never follows a link put there since the path was resolved.
TReadResult ReadStored(const std::filesystem::path& file, TStoredFile& stored) {
    TFileDescriptor fd(
        sys::Open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    if (!fd.Valid()) {
        return errno == ENOENT || errno == ENOTDIR ? TReadResult::Missing : TReadResult::Failed;
    }
    struct stat status {};
    if (sys::FStat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !ReadAll(fd.Get(), stored.bytes)) {
        return TReadResult::Failed;
    }
    stored.permissions = status.st_mode & 07777;
    return TReadResult::Read;
}

namespace {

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

}  // namespace

// Each link is resolved from the directory it stands in. A dangling link gets its target
// created. A chain of more than 40 links (a loop) is left as it is; opening it then fails.
// Nothing when a link on the way may not be followed (MayFollow).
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

bool MayWrite(const std::filesystem::path& file) {
    return ::access(file.c_str(), W_OK) == 0;
}

// A save holds its temporary file locked until after the rename, in whichever process or
// container it runs.
void RemoveStaleTemporaries(const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::directory_iterator entry(
        target.parent_path().empty() ? "." : target.parent_path(), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (!IsTemporaryOf(entry->path().filename(), target)) {
            continue;
        }
        const TFileDescriptor fd(sys::Open(
            entry->path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
        if (fd.Valid() && sys::Flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
            sys::Unlink(entry->path().c_str());
        }
    }
}

namespace {

// Gives the open file `fd` the mode `mode`. A file that has it already is left alone: a file
// system that holds no modes of its own (FAT under FUSE) refuses every chmod, and gives each
// new file the mode its old one had.
bool GiveMode(int fd, mode_t mode) {
    struct stat status {};
    if (sys::FStat(fd, &status) == 0 && (status.st_mode & 07777) == mode) {
        return true;
    }
    return sys::FChmod(fd, mode) == 0;
}

}  // namespace

TReplaceResult ReplaceWhole(const std::filesystem::path& target, std::string_view bytes,
                            std::optional<TKeptPermissions> permissions) {
    std::filesystem::path temporary;
    int created = -1;
    // A name already taken (left by a killed save whose process id came round again), or a new
    // file that another save's sweep took before this one could lock it, only means another
    // name. A file system without locks still takes the save.
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        temporary = TemporaryBeside(target, static_cast<unsigned long>(::getpid()));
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
    const bool flushed = WriteAll(fd.Get(), bytes, 0) &&
                         (!permissions || GiveMode(fd.Get(), *permissions)) &&
                         sys::FSync(fd.Get()) == 0;
    if (!flushed || sys::Rename(temporary.c_str(), target.c_str()) != 0) {
        // A FUSE FAT (fusefat 0.3) takes a new file but renames none over another.
        const bool replaceRefused = flushed && errno == EEXIST;
        sys::Unlink(temporary.c_str());
        return replaceRefused ? TReplaceResult::DirectoryRefuses : TReplaceResult::Failed;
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

// An open file never keeps another process from renaming over it or writing it.
bool HeldByAnother(const std::filesystem::path&) {
    return false;
}

// As `after` is never shorter than `before`, the file never has to be cut, and its changed
// bytes go out in one write, after the space for them is reserved.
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

}  // namespace pyramona
