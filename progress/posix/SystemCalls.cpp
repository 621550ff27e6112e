#include "SystemCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace pyramona {
namespace {

TSystemCalls gDefault;
// Read by the writer's thread while a test may put its layer in place on another.
std::atomic<TSystemCalls*> gLayer{&gDefault};

// True when the layer lets `call` through; otherwise errno holds what it answered.
bool LetThrough(TSystemCall call) {
    const int error = gLayer.load()->Before(call);
    if (error != 0) {
        errno = error;
        return false;
    }
    return true;
}

}  // namespace

int TSystemCalls::Before(TSystemCall) {
    return 0;
}

void UseSystemCalls(TSystemCalls* layer) {
    gLayer.store(layer != nullptr ? layer : &gDefault);
}

namespace sys {

int Open(const char* path, int flags, mode_t mode) {
    return LetThrough(TSystemCall::Open) ? ::open(path, flags, mode) : -1;
}
ssize_t Read(int fd, void* buffer, size_t size) {
    return LetThrough(TSystemCall::Read) ? ::read(fd, buffer, size) : -1;
}
int FStat(int fd, struct stat* status) {
    return LetThrough(TSystemCall::FStat) ? ::fstat(fd, status) : -1;
}
ssize_t PWrite(int fd, const void* bytes, size_t size, off_t offset) {
    return LetThrough(TSystemCall::PWrite) ? ::pwrite(fd, bytes, size, offset) : -1;
}
int FAllocate(int fd, int mode, off_t offset, off_t length) {
    return LetThrough(TSystemCall::FAllocate) ? ::fallocate(fd, mode, offset, length) : -1;
}
int FChmod(int fd, mode_t mode) {
    return LetThrough(TSystemCall::FChmod) ? ::fchmod(fd, mode) : -1;
}
int FTruncate(int fd, off_t length) {
    return LetThrough(TSystemCall::FTruncate) ? ::ftruncate(fd, length) : -1;
}
int FSync(int fd) {
    return LetThrough(TSystemCall::FSync) ? ::fsync(fd) : -1;
}
int Close(int fd) {
    // A refused close still gives the descriptor back, as a failing close does.
    if (!LetThrough(TSystemCall::Close)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return ::close(fd);
}
int Rename(const char* from, const char* to) {
    return LetThrough(TSystemCall::Rename) ? ::rename(from, to) : -1;
}
int Unlink(const char* path) {
    return LetThrough(TSystemCall::Unlink) ? ::unlink(path) : -1;
}
ssize_t ReadLink(const char* path, char* buffer, size_t size) {
    return LetThrough(TSystemCall::ReadLink) ? ::readlink(path, buffer, size) : -1;
}
int Flock(int fd, int operation) {
    return LetThrough(TSystemCall::Flock) ? ::flock(fd, operation) : -1;
}

}  // namespace sys
}  // namespace pyramona
