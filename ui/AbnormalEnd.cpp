#include "AbnormalEnd.h"

#include <QString>
#include <QtGlobal>
#include <cstdlib>

#include "ProgressKeeper.h"
#include "SessionEnd.h"

namespace pyramona {
namespace {

QtMessageHandler gPreviousHandler = nullptr;

void SaveCountReached() {
    TProgressKeeper::SaveAtAbnormalEnd();
}

// Qt's Wayland plugin says this, and nothing else, just before it ends the process with _exit
// (past every exit hook) when the connection to the compositor breaks: the compositor ended,
// crashed or was restarted. Qt 6.4 to 6.8 word it alike.
bool WaylandConnectionLost(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && message.startsWith(QLatin1String("The Wayland connection "));
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool waylandLost = WaylandConnectionLost(type, message);
    if (waylandLost) {
        EndWithinTheBound();
    }
    if (type == QtFatalMsg || waylandLost) {
        SaveCountReached();
    }
    if (gPreviousHandler != nullptr) {
        gPreviousHandler(type, context, message);
    }
}

}  // namespace

void SaveOnAbnormalEnd() {
    std::atexit(SaveCountReached);
    gPreviousHandler = qInstallMessageHandler(OnMessage);
}

}  // namespace pyramona
