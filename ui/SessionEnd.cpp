#include "SessionEnd.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace pyramona {
namespace {

// The signal handler's end of the socket pair; the other end is watched by the event loop.
int gSignalWriteEnd = -1;
bool gSessionEnded = false;

void OnSessionSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalWriteEnd, &byte, 1);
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
    sigemptyset(&action.sa_mask);
    // A second signal finds the default action again and ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

bool SessionEnded() {
    return gSessionEnded;
}

}  // namespace pyramona
