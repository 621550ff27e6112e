#include "DisplayPlatform.h"

#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <string>
#include <vector>

namespace pyramona {
namespace {

// Qt's messages while the platform starts, to be written out once it has.
std::vector<QByteArray> gHeldBack;
// Whether the platform is the list chosen here, Wayland's plugin with xcb behind it.
bool gWaylandThenXcb = false;

// What Qt says when the Wayland plugin is not installed (it is only recommended): with xcb
// behind it, the program runs through Xwayland as it should, and nothing is amiss.
bool IsNoWaylandPlugin(const QByteArray& message) {
    return message.startsWith("Could not find the Qt platform plugin \"wayland\"");
}

// "NAME=value", or "NAME is not set".
std::string Described(const char* name) {
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? std::string(name) + " is not set"
                           : std::string(name) + "=" + value.toStdString();
}

// Whether Qt's messages so far say that no display could be reached, and nothing else: the
// platforms tried were there, and each failed to connect to its display.
bool NoDisplayReached() {
    bool unreached = false;
    for (const QByteArray& message : gHeldBack) {
        if (message.startsWith("Could not find the Qt platform plugin")) {
            return false;
        }
        unreached = unreached || message.startsWith("could not connect to display") ||
                    message.startsWith("Failed to create wl_display");
    }
    return unreached;
}

// Qt's own reason for a failed start: its messages so far, on one line, or else the first line
// of its fatal one.
std::string QtsReason(const QString& fatal) {
    QByteArray reason;
    for (const QByteArray& message : gHeldBack) {
        reason += (reason.isEmpty() ? "" : "; ") + message.trimmed();
    }
    if (reason.isEmpty()) {
        reason = fatal.section(QLatin1Char('\n'), 0, 0).toLocal8Bit();
    }
    return reason.replace('\n', ' ').toStdString();
}

void HoldBack(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        gHeldBack.push_back(message.toLocal8Bit());
        return;
    }
    const std::string line =
        NoDisplayReached() ? "pyramona: cannot open a window: no display could be reached (" +
                                 Described("WAYLAND_DISPLAY") + ", " + Described("DISPLAY") + ")\n"
                           : "pyramona: cannot open a window: Qt's platform \"" +
                                 qgetenv("QT_QPA_PLATFORM").toStdString() +
                                 "\" did not start: " + QtsReason(message) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(1);
}

}  // namespace

void ChooseDisplayPlatform() {
    qInstallMessageHandler(HoldBack);
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        return;
    }
    // A list: Qt looks for each plugin where it looks for any (QT_PLUGIN_PATH included) and
    // goes on to the next when one is missing or cannot reach its display.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        gWaylandThenXcb = true;
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

void DisplayPlatformStarted() {
    qInstallMessageHandler(nullptr);
    for (const QByteArray& message : gHeldBack) {
        if (!(gWaylandThenXcb && IsNoWaylandPlugin(message))) {
            std::fprintf(stderr, "%s\n", message.constData());
        }
    }
    gHeldBack.clear();
}

}  // namespace pyramona
