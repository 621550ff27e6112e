#pragma once
// What a person does to the real program on an X display: finds its windows, clicks into
// them, closes them as a window manager does, and looks at the screen.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pyramona::test_support {

struct TWindowInfo {
    Window id;
    int x;
    int y;
    int width;
    int height;
};

class TX11Session {
  public:
    // Opens the display named `display`, or DISPLAY's when empty; Ok() tells whether that
    // worked.
    explicit TX11Session(const std::string& display = {});
    ~TX11Session();
    TX11Session(const TX11Session&) = delete;
    TX11Session& operator=(const TX11Session&) = delete;

    bool Ok() const { return FDisplay != nullptr; }
    int ScreenWidth() const;
    int ScreenHeight() const;

    // The visible top-level windows of process `pid` captioned `title`, oldest first.
    std::vector<TWindowInfo> Windows(pid_t pid, const std::string& title) const;

    // Waits until process `pid` shows at least `count` such windows; returns them, or nothing
    // when they did not come within `timeout`.
    std::optional<std::vector<TWindowInfo>> WaitForWindows(
        pid_t pid, const std::string& title, std::size_t count,
        std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;

    // A left click at (x, y) inside `window`, through the XTEST extension.
    void Click(Window window, int x, int y) const;

    // Asks `window` to close the way a window manager does: a WM_DELETE_WINDOW message.
    void RequestClose(Window window) const;

    // Maps a plain window of the test's own over the given area of the screen, on top.
    Window Cover(int x, int y, int width, int height) const;

    // Gives `window` the keyboard focus now, as a person's click into it does.
    void Focus(Window window) const;

    // True when top-level window `upper` is stacked above top-level window `lower`.
    bool IsAbove(Window upper, Window lower) const;

  private:
    Display* FDisplay;
};

// The requests that windows send the window manager to change their state (_NET_WM_STATE client
// messages to the root window), as any client may watch them, from its making on: a request
// for attention is seen whether or not a window manager runs to act on it.
class TStateRequests {
  public:
    explicit TStateRequests(const std::string& display = {});
    ~TStateRequests();
    TStateRequests(const TStateRequests&) = delete;
    TStateRequests& operator=(const TStateRequests&) = delete;

    // Waits until `window` has asked for `state` (such as "_NET_WM_STATE_DEMANDS_ATTENTION") to
    // be added; false when it did not within `timeout`.
    bool WaitForAdded(Window window, const std::string& state,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5));

  private:
    Display* FDisplay;
};

// Writes a PNG of `window` as it is on the screen to `file` (ImageMagick's import); returns
// whether it worked.
bool SaveScreenshot(Window window, const std::string& file);

}  // namespace pyramona::test_support
