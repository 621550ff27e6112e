#include "AbnormalEnd.h"

#include <glib.h>

#include <QLibraryInfo>
#include <QString>
#include <QVersionNumber>
#include <QtGlobal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ProgressKeeper.h"
#include "SessionEnd.h"

namespace pyramona {
namespace {

QtMessageHandler gPreviousHandler = nullptr;

void SaveCountReached() {
    TProgressKeeper::SaveAtAbnormalEnd();
}

// What Qt's display connection says of itself: nothing, its end (Qt ends the process right
// after it says so, on Wayland with _exit, past every exit hook), or a break it is about to
// mend by reconnecting.
enum class TConnectionNews { None, Lost, Reconnecting };

// Qt's Wayland plugin reconnects to a compositor started again on the same socket, from Qt 6.6
// on, when QT_WAYLAND_RECONNECT is set (as a Plasma session sets it); it says only that the
// connection broke first, and ends the process at once should the new connection fail.
bool QtReconnects() {
    static const bool reconnects = qEnvironmentVariableIsSet("QT_WAYLAND_RECONNECT") &&
                                   QLibraryInfo::version() >= QVersionNumber(6, 6);
    return reconnects;
}

// Qt 6.4 to 6.11 word these alike: "The Wayland connection broke. Did the Wayland compositor
// die?", "… broke during blocking read event …", "… experienced a fatal error …", and on X11
// "The X11 connection broke …" before the end comes (exit, or Xlib's own end).
TConnectionNews ConnectionNews(QtMsgType type, const QString& message) {
    if (type != QtWarningMsg) {
        return TConnectionNews::None;
    }
    if (message == QLatin1String("The Wayland connection broke. Did the Wayland compositor die?") &&
        QtReconnects()) {
        return TConnectionNews::Reconnecting;
    }
    return message.startsWith(QLatin1String("The Wayland connection ")) ||
                   message.startsWith(QLatin1String("The X11 connection broke"))
               ? TConnectionNews::Lost
               : TConnectionNews::None;
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const TConnectionNews news = ConnectionNews(type, message);
    if (news == TConnectionNews::Lost) {
        EndWithinTheBound();
    }
    // A fatal message's handler ends the process itself: its save comes first. Qt's own end
    // after the loss of its connection comes only once this returns, so the line that says why
    // is written first, and stays should the save run past the bound.
    if (type == QtFatalMsg) {
        SaveCountReached();
    }
    if (gPreviousHandler != nullptr) {
        gPreviousHandler(type, context, message);
    }
    if (news == TConnectionNews::Lost) {
        SaveCountReached();
    } else if (news == TConnectionNews::Reconnecting) {
        TProgressKeeper::SaveBeforeReconnect();
    }
}

// What GDK says, in its own domain, right before it ends the process itself with _exit: the
// GTK platform theme Qt loads on GNOME (qt6-gtk-platformtheme) brings GTK's own connection to
// the display, which ends the program when the compositor or X server goes, before Qt's does.
bool GdkEndsTheProcess(std::string_view domain, std::string_view message) {
    if (domain != "Gdk") {
        return false;
    }
    constexpr std::string_view kEnds[] = {
        "Error reading events from display",  // Wayland
        "Error flushing display",             // Wayland
        "Lost connection to Wayland compositor",
    };
    for (const std::string_view end : kEnds) {
        if (message.starts_with(end)) {
            return true;
        }
    }
    return (message.starts_with("Error ") &&
            message.find("dispatching to Wayland display") != std::string_view::npos) ||
           message.find(": Fatal IO error ") != std::string_view::npos;  // X11
}

// GLib's messages reach this writer, whether logged the old way or structured; each is then
// written as GLib would.
GLogWriterOutput OnGlibMessage(GLogLevelFlags level, const GLogField* fields, gsize count,
                               gpointer data) {
    std::string_view domain;
    std::string_view message;
    for (gsize index = 0; index < count; ++index) {
        const auto* value = static_cast<const char*>(fields[index].value);
        if (value == nullptr) {
            continue;
        }
        const std::string_view text(value, fields[index].length < 0
                                               ? std::strlen(value)
                                               : static_cast<std::size_t>(fields[index].length));
        if (std::strcmp(fields[index].key, "GLIB_DOMAIN") == 0) {
            domain = text;
        } else if (std::strcmp(fields[index].key, "MESSAGE") == 0) {
            message = text;
        }
    }
    const bool ends = GdkEndsTheProcess(domain, message);
    if (ends) {
        EndWithinTheBound();
    }
    // GDK ends the process only once this returns: its line first, then the save.
    const GLogWriterOutput written = g_log_writer_default(level, fields, count, data);
    if (ends) {
        SaveCountReached();
    }
    return written;
}

}  // namespace

void SaveOnAbnormalEnd() {
    std::atexit(SaveCountReached);
    gPreviousHandler = qInstallMessageHandler(OnMessage);
    g_log_set_writer_func(OnGlibMessage, nullptr, nullptr);
}

}  // namespace pyramona
