#pragma once
// Ending the program the normal way when the session ends it by a signal.

namespace pyramona {

// Makes SIGTERM, SIGINT and SIGHUP quit the application's event loops (a modal box's too), so
// that the main window is destroyed and saves the progress as after a close. A second such
// signal ends the process at once. Call once, on the user interface thread, after the
// application object exists and before any other thread starts.
void QuitOnSessionEnd();

// True once such a signal has been taken up by an event loop. A signal that ends a modal box
// shown before the main event loop runs would otherwise be lost, so the entry checks this
// before it starts that loop.
bool SessionEnded();

}  // namespace pyramona
