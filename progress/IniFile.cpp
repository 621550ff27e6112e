#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "Errors.h"
#include "IniText.h"

namespace pyramona {
namespace {

// A file descriptor, closed when it goes out of scope.
class TFileDescriptor {
  public:
    explicit TFileDescriptor(int fd) : FFd(fd) {}
    ~TFileDescriptor() {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    // Closes now, reporting whether the last writes were taken.
    bool Close() { return ::close(std::exchange(FFd, -1)) == 0; }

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
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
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
        const ssize_t count = ::pwrite(fd, bytes.data(), bytes.size(), offset);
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

// Reads the whole of `file`. Failed for a file that exists but cannot be read or is no
// regular file: its contents could not be kept by a save.
TReadResult ReadExisting(const std::filesystem::path& file, TExisting& existing) {
    TFileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        return errno == ENOENT ? TReadResult::Missing : TReadResult::Failed;
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !ReadAll(fd.Get(), existing.bytes)) {
        return TReadResult::Failed;
    }
    existing.mode = status.st_mode & 07777;
    return TReadResult::Read;
}

// The file the bytes go to: where a symbolic link points, or the path itself.
std::filesystem::path ResolveLink(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_symlink(file, error)) {
        return file;
    }
    const std::filesystem::path target = std::filesystem::weakly_canonical(file, error);
    return error ? file : target;
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> serial{0};
    std::filesystem::path temporary = target;
    temporary.replace_filename("." + target.filename().string() + "." + std::to_string(::getpid()) +
                               "." + std::to_string(++serial) + ".tmp");
    return temporary;
}

// Writes a new file beside `target` and renames it over `target`: either the whole new file
// is there afterwards or the old one is untouched. Nothing when no new file can be made in
// that directory; false when a later step fails.
std::optional<bool> ReplaceWhole(const std::filesystem::path& target, std::string_view bytes,
                                 std::optional<mode_t> mode) {
    const std::filesystem::path temporary = TemporaryBeside(target);
    TFileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH));
    if (!fd.Valid()) {
        return std::nullopt;
    }
    const bool written = WriteAll(fd.Get(), bytes, 0) &&
                         (!mode || ::fchmod(fd.Get(), *mode) == 0) && ::fsync(fd.Get()) == 0 &&
                         fd.Close() && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Makes the rename itself durable. Some file systems refuse to sync a directory; the new
    // file is in place all the same, so that is not a failure.
    TFileDescriptor directory(
        ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Valid()) {
        ::fsync(directory.Get());
    }
    return true;
}

// The last resort for a directory that takes no new file while the file itself is writable:
// the file is overwritten where it stands, as the profile functions always did.
bool OverwriteInPlace(const std::filesystem::path& target, std::string_view bytes) {
    TFileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    return fd.Valid() && WriteAll(fd.Get(), bytes, 0) &&
           ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd.Get()) == 0 &&
           fd.Close();
}

}  // namespace

TIniFile::TIniFile(std::filesystem::path fileName) : FFileName(std::move(fileName)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
    TExisting existing;
    if (ReadExisting(FFileName, existing) != TReadResult::Read) {
        return std::string(fallback);
    }
    std::optional<std::string> value = FindIniValue(existing.bytes, section, key);
    if (!value) {
        return std::string(fallback);
    }
    value->resize(std::min(value->size(), kMaxValueLength));
    return *value;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const auto fail = [this] { throw EIniFileError("Unable to write to " + FFileName.string()); };
    const std::filesystem::path target = ResolveLink(FFileName);
    TExisting existing;
    const TReadResult read = ReadExisting(target, existing);
    if (read == TReadResult::Failed) {
        fail();
    }
    const bool exists = read == TReadResult::Read;
    // A file that may not be written stays as it is, even where the directory would let a new
    // file take its place.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        fail();
    }
    const std::string bytes = WithIniValue(existing.bytes, section, key, value);
    const std::optional<bool> replaced =
        ReplaceWhole(target, bytes, exists ? std::optional(existing.mode) : std::nullopt);
    if (replaced ? !*replaced : !(exists && OverwriteInPlace(target, bytes))) {
        fail();
    }
}

}  // namespace pyramona
