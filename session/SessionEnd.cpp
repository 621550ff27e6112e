#include "SessionEnd.h"

#include <fcntl.h>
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
// The pipe the first session signal also writes to, for threads outside the event loop.
int gSignalPipe[2] = {-1, -1};
// What the signal handlers share with the rest of the program is held in atomic flags, the one
// atomic type every target makes lock-free, as a handler needs (armel has no other).
// Set by the first session signal, in the handler itself.
std::atomic_flag gSignalled;
// Set by the first end, session signal or lost display, which sets the one deadline; and, when
// that first end was the display's, the second one, for the message.
std::atomic_flag gDeadlineSet;
std::atomic_flag gDisplayWentFirst;
// Set when the first end was the user's close, and once its deadline is lifted, from then on
// until another end comes: the alarm then ends nothing, and a later end sets its own.
std::atomic_flag gCloseWentFirst;
std::atomic_flag gCloseLifted;
std::atomic_flag gLaterEnd;

enum class TEndCause { SessionEnd, DisplayGone, Close };

// Sets the deadline kSessionEndSeconds from now, unless an earlier end has set it already: a
// later one never moves it.
void SetTheDeadline(TEndCause cause) {
    if (!gDeadlineSet.test_and_set()) {
        if (cause == TEndCause::DisplayGone) {
            gDisplayWentFirst.test_and_set();
        } else if (cause == TEndCause::Close) {
            gCloseWentFirst.test_and_set();
        }
        ::alarm(kSessionEndSeconds);
        return;
    }
    if (cause != TEndCause::Close && !gLaterEnd.test_and_set() && gCloseLifted.test()) {
        if (cause == TEndCause::DisplayGone) {
            gDisplayWentFirst.test_and_set();
        }
        ::alarm(kSessionEndSeconds);
    }
}

void OnSessionSignal(int) {
    if (gSignalled.test_and_set()) {
        return;
    }
    const int savedErrno = errno;
    SetTheDeadline(TEndCause::SessionEnd);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalWriteEnd, &byte, 1);
    [[maybe_unused]] const ssize_t alsoWritten = ::write(gSignalPipe[1], &byte, 1);
    errno = savedErrno;
}

template <std::size_t size>
void Say(const char (&message)[size]) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, size - 1);
}

void OnEndOverdue(int) {
    if (gCloseLifted.test() && !gLaterEnd.test()) {
        return;
    }
    if (gCloseWentFirst.test() && !gLaterEnd.test()) {
        Say("pyramona: closing took too long\n");
    } else if (gDisplayWentFirst.test()) {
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
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gSignalPipe[0] = gSignalPipe[1] = -1;
    }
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
    SetTheDeadline(TEndCause::DisplayGone);
}

void CloseWithinTheBound() {
    SetTheDeadline(TEndCause::Close);
}

void LiftTheBoundForTheUser() {
    if (gCloseWentFirst.test()) {
        gCloseLifted.test_and_set();
    }
}

int SessionSignalFd() {
    return gSignalPipe[0];
}

bool SessionEnded() {
    return gSignalled.test();
}

}  // namespace pyramona
