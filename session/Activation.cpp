#include "Activation.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace pyramona {
namespace {

constexpr char kTokenName[] = "XDG_ACTIVATION_TOKEN";

// A token is printable ASCII with no blanks, as the desktops make them.
bool IsToken(const QByteArray& value) {
    return !value.isEmpty() && value.size() <= kMaxActivationToken &&
           std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 127; });
}

}  // namespace

QByteArray ActivationRequest() {
    const QByteArray value = qgetenv(kTokenName);
    return IsToken(value) ? QByteArray(kTokenName) + '=' + value + '\n' : QByteArrayLiteral("\n");
}

void ComeToFront(const QByteArray& request, QWidget* window) {
    QWidget* shown = QApplication::activeModalWidget();
    if (shown == nullptr) {
        shown = window;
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
    const bool withToken = equals > 0 && name == kTokenName && IsToken(token) &&
                           QGuiApplication::platformName() == QLatin1String("wayland");
    if (withToken) {
        qputenv(kTokenName, token);
    }
    shown->showNormal();
    shown->raise();
    shown->activateWindow();
    // Without a token the desktop may keep the focus where it is (KWin, mutter, an X11 window
    // manager that prevents focus stealing): the window then asks for the user's attention, which
    // the task manager shows (_NET_WM_STATE_DEMANDS_ATTENTION on X11, an activation request on
    // Wayland). Qt withdraws the request as soon as the window is active, so where the focus
    // comes the request goes with it.
    if (!withToken) {
        QApplication::alert(shown);
    }
}

}  // namespace pyramona
