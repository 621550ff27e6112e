#pragma once
// Bringing this copy's window to the front at another copy's request, with the activation token
// the desktop gave to that other copy's start, so that the compositor lets the window take the
// focus: XDG_ACTIVATION_TOKEN on Wayland (xdg-activation-v1). On X11 the window manager lets a
// window of the running session come to the front without one, and the second copy ends its
// own launcher's startup notification itself (StartupNotification.h).

#include <QByteArray>
#include <QWidget>

namespace pyramona {

// The longest token passed on: the longest a desktop makes.
constexpr qsizetype kMaxActivationToken = 255;
// The longest request ActivationRequest makes, the token's name, "=", the token and its line's
// end: what the running copy reads whole.
constexpr qsizetype kMaxActivationRequest =
    qsizetype(sizeof "XDG_ACTIVATION_TOKEN") - 1 + 1 + kMaxActivationToken + 1;

// The request to come to the front that this process passes on to a running copy: a line
// "XDG_ACTIVATION_TOKEN=<token>" from its own environment, or an empty line when it was started
// without one (or with one that is not printable ASCII without blanks, or longer than
// kMaxActivationToken).
QByteArray ActivationRequest();

// Brings `window` (the modal box while one is up) to the front, with the token of `request` (as
// ActivationRequest makes it) when it holds a Wayland one and this copy runs on Wayland. Without
// one the platform is asked as it allows, and the window asks for the user's attention until it
// is active, as where the desktop keeps the focus elsewhere. Nothing when there is neither a box
// nor a window. On the user interface thread.
void ComeToFront(const QByteArray& request, QWidget* window);

}  // namespace pyramona
