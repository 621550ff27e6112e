#include "SessionEnd.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>

namespace pyramona {
namespace {

constexpr int kSessionSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal handler's end of the socket pair; the other end is watched by the event loop.
int gSignalWriteEnd = -1;
// Set by the first session signal, in the handler itself.
std::atomic<bool> gSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used in a signal handler");

// What began the end whose deadline is set, if any: the first one sets the one deadline, and
// the message names it.
enum TEndCause : int { kNoEnd, kSessionEnd, kDisplayGone };
std::atomic<int> gEndCause{kNoEnd};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

// Sets the deadline kSessionEndSeconds from now, unless an earlier end has set it already: a
// later one never moves it.
void SetTheDeadline(TEndCause cause) {
    int none = kNoEnd;
    if (gEndCause.compare_exchange_strong(none, cause)) {
        ::alarm(kSessionEndSeconds);
    }
}

void OnSessionSignal(int) {
    if (gSignalled.exchange(true)) {
        return;
    }
    const int savedErrno = errno;
    SetTheDeadline(kSessionEnd);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalWriteEnd, &byte, 1);
    errno = savedErrno;
}

template <std::size_t size>
void Say(const char (&message)[size]) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, size - 1);
}

void OnEndOverdue(int) {
    if (gEndCause == kDisplayGone) {
        Say("pyramona: the display went away and closing took too long\n");
    } else {
        Say("pyramona: the session ended and closing took too long\n");
    }
    ::_exit(1);
}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int session : kSessionSignals) {
        sigaddset(&action.sa_mask, session);
    }
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

bool Ignored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void QuitOnSessionEnd() {
    ::signal(SIGPIPE, SIG_IGN);
    Handle(SIGALRM, OnEndOverdue);

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return;
    }
    gSignalWriteEnd = ends[0];
    auto* notifier =
        new QSocketNotifier(ends[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        notifier->setEnabled(false);
        QCoreApplication::exit(0);
    });

    for (const int signal : kSessionSignals) {
        if (!Ignored(signal)) {
            Handle(signal, OnSessionSignal);
        }
    }
}

void EndWithinTheBound() {
    SetTheDeadline(kDisplayGone);
}

bool SessionEnded() {
    return gSignalled;
}

}  // namespace pyramona
