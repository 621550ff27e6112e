#include "Activation.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

namespace pyramona {
namespace {

// The request a second copy passes on holds its launcher's token whole, up to the longest a
// desktop makes, and the running copy reads up to kMaxActivationRequest bytes of it: the
// longest request fits.
TEST(ActivationRequest, HoldsAWholeTokenThatTheRunningCopyReadsWhole) {
    const QByteArray longest(kMaxActivationToken, 'a');
    const struct {
        const char* what;
        QByteArray wayland;  // XDG_ACTIVATION_TOKEN; empty: not set
        QByteArray x11;      // DESKTOP_STARTUP_ID; empty: not set
        QByteArray expected;
    } cases[] = {
        {"a Wayland token", "kwin-1_x", "", "XDG_ACTIVATION_TOKEN=kwin-1_x\n"},
        {"the longest Wayland token", longest, "", "XDG_ACTIVATION_TOKEN=" + longest + "\n"},
        {"a Wayland token beside an X11 id", "w", "x", "XDG_ACTIVATION_TOKEN=w\n"},
        {"a token too long", longest + "a", "", "\n"},
        {"a token with a blank", "a b", "", "\n"},
        // The running copy has no use for an X11 startup id: it is not passed on.
        {"an X11 id alone", "", "x", "\n"},
        {"neither", "", "", "\n"},
    };
    const QByteArray savedWayland = qgetenv("XDG_ACTIVATION_TOKEN");
    const QByteArray savedX11 = qgetenv("DESKTOP_STARTUP_ID");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.wayland.isEmpty() ? qunsetenv("XDG_ACTIVATION_TOKEN")
                            : qputenv("XDG_ACTIVATION_TOKEN", c.wayland);
        c.x11.isEmpty() ? qunsetenv("DESKTOP_STARTUP_ID") : qputenv("DESKTOP_STARTUP_ID", c.x11);
        const QByteArray request = ActivationRequest();
        EXPECT_EQ(request.toStdString(), c.expected.toStdString());
        EXPECT_LE(request.size(), kMaxActivationRequest);
    }
    savedWayland.isEmpty() ? qunsetenv("XDG_ACTIVATION_TOKEN")
                           : qputenv("XDG_ACTIVATION_TOKEN", savedWayland);
    savedX11.isEmpty() ? qunsetenv("DESKTOP_STARTUP_ID") : qputenv("DESKTOP_STARTUP_ID", savedX11);
}

}  // namespace
}  // namespace pyramona
