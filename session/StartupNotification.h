#pragma once
// The end of a launcher's startup notification on X11 (the freedesktop startup-notification
// protocol), for a copy that shows no window of its own: Qt ends it only when a window maps.

namespace pyramona {

// Keeps the launcher's id (DESKTOP_STARTUP_ID) for EndStartupNotification: Qt's X11 platform
// takes it out of the environment as it starts. Call before the application object exists.
void KeepStartupId();

// On X11, with an id kept, sends the launcher's "remove" message for that id to the root
// window of the screen DISPLAY names, so that its busy cursor or its task entry goes at once.
// Does nothing elsewhere. Call after the application object exists, on the user interface
// thread, on every path by which a copy ends without a window of its own.
void EndStartupNotification();

}  // namespace pyramona
