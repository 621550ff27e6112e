#include "Activation.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

#include "MainWindow.h"

namespace pyramona {
namespace {

constexpr const char* kTokenNames[] = {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"};
static_assert(sizeof "XDG_ACTIVATION_TOKEN" >= sizeof "DESKTOP_STARTUP_ID",
              "kMaxActivationRequest counts the longer name");

// A token is printable ASCII with no blanks, as the desktops make them.
bool IsToken(const QByteArray& value) {
    return !value.isEmpty() && value.size() <= kMaxActivationToken &&
           std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 127; });
}

}  // namespace

QByteArray ActivationRequest() {
    for (const char* name : kTokenNames) {
        const QByteArray value = qgetenv(name);
        if (IsToken(value)) {
            return QByteArray(name) + '=' + value + '\n';
        }
    }
    return QByteArrayLiteral("\n");
}

void ComeToFront(const QByteArray& request) {
    QWidget* shown = QApplication::activeModalWidget();
    if (shown == nullptr) {
        shown = MainWindow();
    }
    if (shown == nullptr) {
        return;
    }
    const QByteArray line = request.trimmed();
    const qsizetype equals = line.indexOf('=');
    const QByteArray name = line.left(equals);
    const QByteArray token = line.mid(equals + 1);
    // Qt's Wayland plugin takes the token from its environment at the next activation, and uses
    // it up. On X11 the window manager lets a window of the running session come to the front
    // without a startup id.
    if (equals > 0 && name == kTokenNames[0] && IsToken(token) &&
        QGuiApplication::platformName() == QLatin1String("wayland")) {
        qputenv(kTokenNames[0], token);
    }
    shown->showNormal();
    shown->raise();
    shown->activateWindow();
}

}  // namespace pyramona
