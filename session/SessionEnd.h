#pragma once
// Every signal disposition of the program: the session's end by a signal closes the program the
// normal way, and a write to a lost display connection fails instead of ending the process.

#include "Bounds.h"

namespace pyramona {

// The longest the program takes to end after the first session signal, whatever it is waiting
// for (a save stuck on a dead network file system, a box): the bound of every end, in the
// alarm's whole seconds.
constexpr unsigned kSessionEndSeconds = static_cast<unsigned>(kEndBound.count());

// Makes the first SIGTERM, SIGINT or SIGHUP quit the application's event loops (a modal box's
// too), so that the main window is destroyed and saves the progress as after a close. Further
// ones are taken and do nothing, so they cannot end the process before that save. Should the
// process still run kSessionEndSeconds after the first, it ends there, with exit status 1 and
// "pyramona: the session ended and closing took too long" on standard error. Where no signal
// can reach the event loop (no socket pair can be had), the session signals keep their
// default, and EndWithinTheBound still holds. A signal that was ignored when the program started
// (nohup, a shell's
// "&") stays ignored. SIGPIPE is ignored, so that a write to a lost display connection fails
// and the platform plugin ends the program through exit, with its save. Call once, on the user
// interface thread, after the application object exists and before any other thread starts.
void QuitOnSessionEnd();

// From now on the process ends within kSessionEndSeconds, as after a session signal, with
// "pyramona: the display went away and closing took too long" should it still run then: for an
// end that Qt itself makes, such as the loss of the Wayland compositor, whose save may be stuck
// too. There is one deadline: that of the first end, session signal or this, which a later one
// never moves. Safe from any thread once QuitOnSessionEnd has been called.
void EndWithinTheBound();

// From the user's close on, the process ends within kSessionEndSeconds, with "pyramona: closing
// took too long" should it still run then: for a close's save held up on the disk. The first
// end's deadline is the one, as above. Call once QuitOnSessionEnd has been called.
void CloseWithinTheBound();

// Once the close's save has returned, well or not: the disk is waited for no more, and a box
// telling of a failed save waits for its user, who is there; a session signal or a lost display
// after it sets a deadline of its own. Does nothing unless the first end was a close. Any thread.
void LiftTheBoundForTheUser();

// A descriptor that becomes readable at the first session signal and stays so, for a thread
// that must act on it without the event loop (the progress writer saves the count reached at
// once, should the window's thread be stuck); -1 before QuitOnSessionEnd, or where it could not
// be made. It stays open for the whole run. Any thread.
int SessionSignalFd();

// True once a session signal has come. A signal that ends a modal box shown before the main
// event loop runs would otherwise be lost, so the entry checks this before it starts that loop;
// and a save after it reports its failure where nobody has to answer it.
bool SessionEnded();

}  // namespace pyramona
