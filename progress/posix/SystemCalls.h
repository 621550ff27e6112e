#pragma once
// The system calls the progress file makes, in one place, so that a test can make any one of
// them fail, or end the process there, and see what becomes of the file.

#include <sys/stat.h>
#include <sys/types.h>

namespace pyramona {

enum class TSystemCall {
    Open,
    Read,
    FStat,
    PWrite,
    FAllocate,
    FChmod,
    FTruncate,
    FSync,
    Close,
    Rename,
    Unlink,
    ReadLink,
    Flock,
};

// Stands between the progress file and the kernel. The default lets every call through.
class TSystemCalls {
  public:
    virtual ~TSystemCalls() = default;
    // Called before each call: 0 lets it be made; an errno value makes it fail with that
    // value instead, without being made.
    virtual int Before(TSystemCall call);
};

// Makes `layer` stand before every call from now on; nullptr puts the default back. For tests,
// from any thread: a call already under way on another thread keeps the layer it began with,
// which must outlive that call.
void UseSystemCalls(TSystemCalls* layer);

// Each makes the system call of its name, with its arguments, results and errno, once the
// layer in use has let it through.
namespace sys {
int Open(const char* path, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, size_t size);
int FStat(int fd, struct stat* status);
ssize_t PWrite(int fd, const void* bytes, size_t size, off_t offset);
int FAllocate(int fd, int mode, off_t offset, off_t length);
int FChmod(int fd, mode_t mode);
int FTruncate(int fd, off_t length);
int FSync(int fd);
int Close(int fd);
int Rename(const char* from, const char* to);
int Unlink(const char* path);
ssize_t ReadLink(const char* path, char* buffer, size_t size);
int Flock(int fd, int operation);
}  // namespace sys

}  // namespace pyramona
