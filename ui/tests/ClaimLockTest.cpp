#include "ClaimLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "FileBytes.h"
#include "SystemCalls.h"
#include "TemporaryDirectory.h"

namespace pyramona {
namespace {

namespace fs = std::filesystem;

// Removes the lock file just before each of the first `removals` locks is taken: as a copy that
// ends removes its file while it still holds the lock, so that the lock is won on a file that is
// no longer at the path.
class TRemovedAtTheLock : public TSystemCalls {
  public:
    TRemovedAtTheLock(fs::path path, int removals) : FPath(std::move(path)), FRemovals(removals) {
        UseSystemCalls(this);
    }
    ~TRemovedAtTheLock() override { UseSystemCalls(nullptr); }
    int Before(TSystemCall call) override {
        if (call == TSystemCall::Flock && FRemovals > 0) {
            --FRemovals;
            ::unlink(FPath.c_str());
        }
        return 0;
    }

  private:
    fs::path FPath;
    int FRemovals;
};

TEST(ClaimLock, ALockWonOnARemovedFileIsLetGoAndTheFileNowAtThePathIsLocked) {
    const test_support::TTemporaryDirectory folder("pyramona-test-");
    const fs::path path = folder.Path() / "claim.lock";
    const struct {
        int removals;
        bool locked;
    } cases[] = {{0, true}, {1, true}, {99, true}, {100, false}};
    for (const auto& c : cases) {
        test_support::WriteBytes(path, "");
        const TRemovedAtTheLock removed(path, c.removals);
        const int lock = LockClaim(path);
        if (!c.locked) {
            EXPECT_EQ(lock, -1) << c.removals << " removals";
            EXPECT_EQ(errno, EWOULDBLOCK) << c.removals << " removals";
            continue;
        }
        ASSERT_GE(lock, 0) << c.removals << " removals";
        struct stat held {
        }, named{};
        ASSERT_EQ(::fstat(lock, &held), 0);
        ASSERT_EQ(::lstat(path.c_str(), &named), 0)
            << c.removals << " removals: no file at the path";
        EXPECT_EQ(held.st_ino, named.st_ino) << c.removals << " removals: a removed file is locked";
        ::close(lock);
    }
}

}  // namespace
}  // namespace pyramona
