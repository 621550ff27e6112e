#include "AbnormalEnd.h"

#include <QtGlobal>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "ProgressFile.h"
#include "uMain.h"

namespace pyramona {
namespace {

QtMessageHandler gPreviousHandler = nullptr;

// Saves once, whichever way the end comes first. Nothing to do once the main window has gone
// the normal way: it saved, and released the worker.
void SaveCountReached() {
    static std::atomic<bool> saved{false};
    if (CalcThread == nullptr || saved.exchange(true)) {
        return;
    }
    try {
        SaveCount(CalcThread->FCount);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "pyramona: %s\n", failure.what());
    }
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        SaveCountReached();
    }
    if (gPreviousHandler != nullptr) {
        gPreviousHandler(type, context, message);
    }
}

}  // namespace

void SaveOnAbnormalEnd() {
    // A write to a display connection that is gone would end the process by SIGPIPE, with no
    // save; ignored, it fails, and the platform plugin ends the process through exit.
    std::signal(SIGPIPE, SIG_IGN);
    std::atexit(SaveCountReached);
    gPreviousHandler = qInstallMessageHandler(OnMessage);
}

}  // namespace pyramona
