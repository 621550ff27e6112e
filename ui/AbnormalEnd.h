#pragma once
// Keeping the count when the program ends without its main window being destroyed: when the
// display connection is lost, Qt's platform plugin ends the process itself (by exit, by a fatal
// message, or, on Wayland, by _exit right after its warning), past the window's own save.

namespace pyramona {

// From now on, an end of the process while the main window's keeper of the progress exists
// makes the end's save, reporting a failure on standard error, as no box can be shown then; when
// the Wayland connection breaks, the end comes within kSessionEndSeconds.
// Call once, from the entry, after the application object exists.
void SaveOnAbnormalEnd();

}  // namespace pyramona
