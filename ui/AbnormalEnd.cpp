#include "AbnormalEnd.h"

#include <QtGlobal>
#include <cstdlib>

#include "ProgressKeeper.h"
#include "uMain.h"

namespace pyramona {
namespace {

QtMessageHandler gPreviousHandler = nullptr;

void SaveCountReached() {
    if (ProgressKeeper != nullptr) {
        ProgressKeeper->SaveAtEnd(TFailureReport::StandardError);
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
    std::atexit(SaveCountReached);
    gPreviousHandler = qInstallMessageHandler(OnMessage);
}

}  // namespace pyramona
