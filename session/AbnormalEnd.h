#pragma once
// Keeping the count when the program ends without its main window being destroyed: when the
// display connection is lost, Qt's platform plugin ends the process itself (by exit, by a fatal
// message, or, on Wayland, by _exit right after its warning), and so does GTK's, which Qt's GTK
// platform theme brings on GNOME, right after its own message; both past the window's own save.

namespace pyramona {

// From now on, an end of the process while the main window's keeper of the progress exists
// makes the end's save, reporting a failure on standard error, as no box can be shown then:
// at exit, at a fatal message of Qt's, and as soon as Qt or GDK says that the display
// connection is lost, which also sets the end's deadline (EndWithinTheBound). A Wayland
// connection that Qt is about to restore (QT_WAYLAND_RECONNECT) has the count saved as a
// checkpoint would, and the program goes on. Call once, from the entry, after the application
// object exists, before anything is logged through GLib's structured log writer.
void SaveOnAbnormalEnd();

}  // namespace pyramona
