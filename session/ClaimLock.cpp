/*
 * Takes a lock in three steps, open, lock without waiting, then compare the locked file with the
 * one at the path, and starts again from the open on a mismatch.
 */
#include "ClaimLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "SystemCalls.h"

namespace pyramona {
namespace {

constexpr int kMaxAttempts = 100;

}  // namespace

int LockClaim(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const int lock = sys::Open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0) {
            return -1;
        }
        if (sys::Flock(lock, LOCK_EX | LOCK_NB) != 0) {
            // Closing may overwrite errno, which tells the caller why the lock was refused.
            const int error = errno;
            sys::Close(lock);
            errno = error;
            return -1;
        }
        struct stat held {
        }, named{};
        // The file may be unlinked between the open and the lock; a lock on that old inode would
        // not exclude a process that creates the path anew. A failed stat also counts as a
        // mismatch.
        if (sys::FStat(lock, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return lock;
        }
        sys::Close(lock);
    }
    errno = EWOULDBLOCK;
    return -1;
}

}  // namespace pyramona
