#pragma once
// Bringing this copy's window to the front at another copy's request, with the activation token
// the desktop gave to that other copy's start, so that the compositor lets the window take the
// focus: XDG_ACTIVATION_TOKEN on Wayland (xdg-activation-v1). A DESKTOP_STARTUP_ID of X11 is
// passed on too.

#include <QByteArray>

namespace pyramona {

// The longest token passed on: the longest a desktop makes.
constexpr qsizetype kMaxActivationToken = 255;
// The longest request ActivationRequest makes, its longest name, "=", a token and its line's
// end: what the running copy reads whole.
constexpr qsizetype kMaxActivationRequest =
    qsizetype(sizeof "XDG_ACTIVATION_TOKEN") - 1 + 1 + kMaxActivationToken + 1;

// The request to come to the front that this process passes on to a running copy: a line
// "XDG_ACTIVATION_TOKEN=<token>" or "DESKTOP_STARTUP_ID=<id>" from its own environment, or an
// empty line when it was started with neither.
QByteArray ActivationRequest();

// Brings this copy's window (its modal box while one is up) to the front, with the token of
// `request` (as ActivationRequest makes it) when it holds a Wayland one and this copy runs on
// Wayland. Without one the platform is asked as it allows, which a compositor may answer by
// marking the window only.
void ComeToFront(const QByteArray& request);

}  // namespace pyramona
