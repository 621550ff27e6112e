#include "ClaimLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "FileBytes.h"
#include "SystemCalls.h"
#include "TemporaryDirectory.h"

namespace pyramona {
namespace {

namespace fs = std::filesystem;

// Just before each of the first `replacements` locks is taken, the lock file is removed and
// another made at the path, as when a copy that ends removes its file while it still holds the
// lock and the next copy makes a new one: the lock is then won on a file that is no longer at
// the path. With `held`, that next copy also holds the lock on the new file.
class TReplacedAtTheLock : public TSystemCalls {
  public:
    TReplacedAtTheLock(fs::path path, int replacements, bool held)
        : FPath(std::move(path)), FReplacements(replacements), FHeld(held) {
        UseSystemCalls(this);
    }
    ~TReplacedAtTheLock() override {
        UseSystemCalls(nullptr);
        if (FNext >= 0) {
            ::close(FNext);
        }
    }
    int Before(TSystemCall call) override {
        if (call == TSystemCall::Flock && FReplacements > 0) {
            --FReplacements;
            ::unlink(FPath.c_str());
            if (FNext >= 0) {
                ::close(FNext);
            }
            FNext = ::open(FPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (FHeld) {
                ::flock(FNext, LOCK_EX | LOCK_NB);
            }
        }
        return 0;
    }

  private:
    fs::path FPath;
    int FReplacements;
    bool FHeld;
    int FNext = -1;
};

TEST(ClaimLock, ALockWonOnAReplacedFileIsLetGoAndTheFileNowAtThePathIsLocked) {
    const test_support::TTemporaryDirectory folder("pyramona-test-");
    const fs::path path = folder.Path() / "claim.lock";
    const struct {
        int replacements;
        bool held;  // by the copy that made the new file
        bool locked;
    } cases[] = {{0, false, true},
                 {1, false, true},
                 {99, false, true},
                 {100, false, false},
                 {1, true, false}};
    for (const auto& c : cases) {
        const std::string row = std::to_string(c.replacements) + " replacements" +
                                (c.held ? ", the new file locked by another copy" : "");
        test_support::WriteBytes(path, "");
        const TReplacedAtTheLock replaced(path, c.replacements, c.held);
        const int lock = LockClaim(path);
        if (!c.locked) {
            EXPECT_EQ(lock, -1) << row;
            EXPECT_EQ(errno, EWOULDBLOCK) << row;
            if (lock >= 0) {
                ::close(lock);
            }
            continue;
        }
        ASSERT_GE(lock, 0) << row;
        struct stat held {
        }, named{};
        ASSERT_EQ(::fstat(lock, &held), 0);
        ASSERT_EQ(::lstat(path.c_str(), &named), 0) << row << ": no file at the path";
        EXPECT_EQ(held.st_ino, named.st_ino) << row << ": a file no longer at the path is locked";
        ::close(lock);
    }
}

}  // namespace
}  // namespace pyramona
