#pragma once
// Another local user of the machine, as tests play one: the user nobody, with a home folder of
// its own (also its runtime folder), and what that user can try against a running copy.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "TemporaryDirectory.h"

namespace pyramona::test_support {

class TOtherUser {
  public:
    // The user nobody, with a new home folder; Ok() is false where that cannot be had (the
    // tests do not run as root, or there is no such user).
    TOtherUser();

    bool Ok() const { return FHome.has_value(); }
    uid_t Uid() const { return FUid; }
    gid_t Gid() const { return FGid; }
    const std::filesystem::path& Home() const { return FHome->Path(); }

    // In a child process running as this user: calls `attempt` once for every named local
    // socket of process `pid` (anyone can list their names in /proc/net/unix) that this user
    // can connect to, with a function that makes one more connection to it. Returns how many
    // such sockets it reached.
    using TConnect = std::function<int()>;
    int TryOnEverySocket(pid_t pid, const std::function<void(const TConnect&)>& attempt) const;

    // Becomes this user; for a child process, just before it runs something as this user.
    void Become() const;

  private:
    uid_t FUid = 0;
    gid_t FGid = 0;
    std::optional<TTemporaryDirectory> FHome;
};

}  // namespace pyramona::test_support
