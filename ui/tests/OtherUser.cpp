/*
 * Finds the named local sockets a process holds and tries them as the user nobody. The process's
 * open files give socket inodes, /proc/net/unix turns those into names, and a forked child that
 * has dropped to nobody connects to each. The child hands its count back as its exit status.
 * Changing user needs root, so the constructor leaves FHome empty when that is missing.
 */
#include "OtherUser.h"

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pyramona::test_support {
namespace {

// The socket inodes of process `pid`'s open files.
std::set<std::string> SocketInodes(pid_t pid) {
    std::set<std::string> inodes;
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (target.starts_with("socket:[") && target.ends_with("]")) {
            // Cuts the number out of the link's target: "socket:[123]" has 12 characters, so 3 are
            // taken from position 8.
            inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    return inodes;
}

// The names of the local sockets with these inodes that /proc/net/unix lists; abstract ones
// begin with "@".
std::vector<std::string> SocketNames(const std::set<std::string>& inodes) {
    std::vector<std::string> names;
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string field; fields >> field;) {
            row.push_back(field);
        }
        // Field 6 is the inode and field 7 the name. A socket without a name has only seven fields
        // and is skipped. A listener and the connections it accepted share a name, which is kept
        // once.
        if (row.size() == 8 && inodes.contains(row[6]) &&
            std::find(names.begin(), names.end(), row[7]) == names.end()) {
            names.push_back(row[7]);
        }
    }
    return names;
}

// A new connection to the socket named `name` as /proc/net/unix gives it, or -1.
int ConnectTo(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, name.data(), name.size());
    socklen_t length = sizeof address.sun_family + name.size();
    // An abstract name starts with a zero byte and is exactly as long as given, so a counted
    // terminator would make it a different name. A path counts its terminator.
    if (name.front() == '@') {
        address.sun_path[0] = '\0';
    } else {
        ++length;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TOtherUser::TOtherUser() {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) {
        return;
    }
    FUid = nobody->pw_uid;
    FGid = nobody->pw_gid;
    FHome.emplace("pyramona-home-");
    if (::chown(FHome->Path().c_str(), FUid, FGid) != 0) {
        FHome.reset();
    }
}

void TOtherUser::Become() const {
    // The groups go first, because after setuid the process no longer has the right to change
    // them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(FGid) != 0 || ::setuid(FUid) != 0) {
        std::_Exit(127);
    }
}

int TOtherUser::TryOnEverySocket(pid_t pid,
                                 const std::function<void(const TConnect&)>& attempt) const {
    // Read before the fork, while still root: nobody may not list another user's /proc/<pid>/fd.
    const std::set<std::string> inodes = SocketInodes(pid);
    const pid_t child = ::fork();
    if (child == 0) {
        Become();
        int reached = 0;
        for (const std::string& name : SocketNames(inodes)) {
            const int probe = ConnectTo(name);
            if (probe < 0) {
                continue;
            }
            ::close(probe);
            ++reached;
            attempt([&name] { return ConnectTo(name); });
        }
        // An exit status keeps only eight bits, so 300 would arrive as 44. The cap also keeps a
        // count apart from the 127 of a failed Become.
        std::_Exit(std::min(reached, 100));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace pyramona::test_support
