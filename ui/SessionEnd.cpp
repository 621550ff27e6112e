#include "SessionEnd.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace pyramona {
namespace {

constexpr int kSessionSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal handler's end of the socket pair; the other end is watched by the event loop.
int gSignalWriteEnd = -1;
// Set by the first session signal, in the handler itself.
std::atomic<bool> gSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used in a signal handler");
bool gSessionEnded = false;

void OnSessionSignal(int signal) {
    const int savedErrno = errno;
    if (gSignalled.exchange(true)) {
        // A second one, of whichever of the three: the signal's own default action, which
        // ends the process as soon as this handler returns and the signal is unblocked.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    } else {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(gSignalWriteEnd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

void QuitOnSessionEnd() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return;
    }
    gSignalWriteEnd = ends[0];
    auto* notifier =
        new QSocketNotifier(ends[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        notifier->setEnabled(false);
        gSessionEnded = true;
        QCoreApplication::exit(0);
    });

    struct sigaction action {};
    action.sa_handler = OnSessionSignal;
    // One handler at a time: a second signal waits until the first has been taken up.
    sigemptyset(&action.sa_mask);
    for (const int signal : kSessionSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    action.sa_flags = SA_RESTART;
    for (const int signal : kSessionSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

bool SessionEnded() {
    return gSessionEnded;
}

}  // namespace pyramona
