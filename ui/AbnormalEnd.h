#pragma once
// Keeping the count when the program ends without its main window being destroyed: when the
// display connection is lost, Qt's platform plugin ends the process itself (by exit, or by a
// fatal message), past the window's own save.

namespace pyramona {

// From now on, an end of the process while the worker still exists saves its count as a
// normal close would. A failure of that save goes to standard error, as no box can be shown
// then. Also ignores SIGPIPE, which a write to a lost display would raise. Call once, from the
// entry, after the application object exists.
void SaveOnAbnormalEnd();

}  // namespace pyramona
