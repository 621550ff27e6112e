#pragma once
// Choosing the windowing platform before the application object exists: a Wayland session
// natively, an X display through xcb, and one clear line instead of Qt's abort when the platform
// does not start.

namespace pyramona {

// Unless QT_QPA_PLATFORM is set, chooses the platform the session offers: Wayland when
// WAYLAND_DISPLAY is set, with xcb behind it should Qt's Wayland plugin be missing or fail to
// connect, else xcb. Until DisplayPlatformStarted, Qt's messages are held back;
// should the platform fail to start, the process ends there with exit status 1 and one line on
// standard error, before anything is loaded or saved: that no display could be reached, when
// that is all Qt said, or else the platform Qt tried and Qt's own reason. Call first thing in the
// entry.
void ChooseDisplayPlatform();

// The application object exists: writes out the messages held back (but Qt's note that the
// Wayland plugin is not installed, when this program chose Wayland with xcb behind it), and
// lets Qt's messages through again. Call right after the application object is made, before any
// other message handler is installed.
void DisplayPlatformStarted();

}  // namespace pyramona
