#pragma once
// The lock that makes a claim on a progress file: the lock on the file at the claim's path, as
// long as that file is the one at the path.

#include <filesystem>

namespace pyramona {

// Locks the lock file at `path` (making it, mode 0600, when there is none) for this process:
// the descriptor that holds the lock, or -1 with errno set, EWOULDBLOCK while another process
// holds it. A copy that ends removes its file while it still holds the lock, so a lock won on
// a file that is no longer at `path` is let go and the file now there tried, up to 100 times
// (then EWOULDBLOCK: the path changes faster than it can be locked).
int LockClaim(const std::filesystem::path& path);

}  // namespace pyramona
