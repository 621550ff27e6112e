/*
 * Drives and observes another program purely through X requests: windows are found by walking the
 * root's children and matching process id and title, and their ids then serve for clicks, close
 * requests, focus and stacking checks. The actions end in XSync, so the server has processed them
 * before the call returns, though the program may react later; the waiting methods therefore poll
 * through WaitUntil. TStateRequests holds a connection of its own, so its event queue is separate
 * from the session's.
 */
#include "X11Session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include "WaitUntil.h"

namespace pyramona::test_support {
namespace {

std::optional<pid_t> WindowPid(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::optional<pid_t> pid;
    // Length 1 asks for a single 32-bit item. Xlib hands format 32 data back as an array of
    // unsigned long, even where long has 64 bits, hence the cast below. A missing property or one
    // of another type leaves the result empty, which equals no pid.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &remaining, &data) == Success &&
        data != nullptr && items == 1 && format == 32) {
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return pid;
}

std::string WindowName(Display* display, Window window) {
    char* name = nullptr;
    std::string result;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        result = name;
        XFree(name);
    }
    return result;
}

// The top-level windows of the display, bottom of the stacking order first.
std::vector<Window> TopLevelWindows(Display* display) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    // The list belongs to the caller and needs XFree; a root without children gives a null list
    // and so an empty vector.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0 &&
        children != nullptr) {
        windows.assign(children, children + count);
        XFree(children);
    }
    return windows;
}

// The program's windows come and go while the test looks at them: a request about a window
// that has just gone fails, and that is no reason to end the test (Xlib's default handler
// would exit). Such a window simply does not show up in what the request returns.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

TX11Session::TX11Session(const std::string& display)
    : FDisplay(XOpenDisplay(display.empty() ? nullptr : display.c_str())) {
    // The handler is process-wide, so it also covers errors on other connections, such as those of
    // TStateRequests.
    XSetErrorHandler(IgnoreXError);
}

TX11Session::~TX11Session() {
    if (FDisplay != nullptr) {
        XCloseDisplay(FDisplay);
    }
}

int TX11Session::ScreenWidth() const {
    return DisplayWidth(FDisplay, DefaultScreen(FDisplay));
}
int TX11Session::ScreenHeight() const {
    return DisplayHeight(FDisplay, DefaultScreen(FDisplay));
}

std::vector<TWindowInfo> TX11Session::Windows(pid_t pid, const std::string& title) const {
    std::vector<TWindowInfo> found;
    for (const Window window : TopLevelWindows(FDisplay)) {
        XWindowAttributes attributes{};
        // The window may vanish between any two of these requests; each then yields zero, no pid
        // or an empty name. The cheap visibility test comes first, sparing hidden windows the
        // property requests. Position is relative to the parent, here the root, so x and y are
        // screen coordinates.
        if (XGetWindowAttributes(FDisplay, window, &attributes) != 0 &&
            attributes.map_state == IsViewable && WindowPid(FDisplay, window) == pid &&
            WindowName(FDisplay, window) == title) {
            found.push_back(
                {window, attributes.x, attributes.y, attributes.width, attributes.height});
        }
    }
    return found;
}

std::optional<std::vector<TWindowInfo>> TX11Session::WaitForWindows(
    pid_t pid, const std::string& title, std::size_t count,
    std::chrono::milliseconds timeout) const {
    std::vector<TWindowInfo> windows;
    // Each poll overwrites `windows`, so the list returned is the very one that met the count, not
    // a later query that might differ.
    if (!WaitUntil([&] { return (windows = Windows(pid, title)).size() >= count; }, timeout)) {
        return std::nullopt;
    }
    return windows;
}

void TX11Session::Click(Window window, int x, int y) const {
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // XTEST moves the real pointer, which needs root coordinates: (10, 5) in a window at (232,
    // 190) becomes (242, 195). The press goes to whatever is topmost there, so a covering window
    // receives it instead.
    XTranslateCoordinates(FDisplay, window, DefaultRootWindow(FDisplay), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(FDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(FDisplay, 1, False, CurrentTime);
    XSync(FDisplay, False);
}

void TX11Session::RequestClose(Window window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
    // WM_PROTOCOLS messages carry 32-bit items: the protocol atom first, then a timestamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(FDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever it has selected.
    XSendEvent(FDisplay, window, False, NoEventMask, &event);
    XSync(FDisplay, False);
}

Window TX11Session::Cover(int x, int y, int width, int height) const {
    const Window root = DefaultRootWindow(FDisplay);
    const Window cover =
        XCreateSimpleWindow(FDisplay, root, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, WhitePixel(FDisplay, 0));
    // The caller gets only the id; the window lasts until it is destroyed or this session's
    // connection closes.
    XMapRaised(FDisplay, cover);
    XSync(FDisplay, False);
    return cover;
}

void TX11Session::Focus(Window window) const {
    // The server refuses focus for a window that is not viewable; IgnoreXError swallows that
    // error, so the caller sees no failure.
    XSetInputFocus(FDisplay, window, RevertToParent, CurrentTime);
    XSync(FDisplay, False);
}

TStateRequests::TStateRequests(const std::string& display)
    : FDisplay(XOpenDisplay(display.empty() ? nullptr : display.c_str())) {
    if (FDisplay != nullptr) {
        // A sent event reaches clients that selected one of the sender's mask bits. Several
        // clients may select this one on the root, while SubstructureRedirectMask is reserved for
        // a single client, the window manager.
        XSelectInput(FDisplay, DefaultRootWindow(FDisplay), StructureNotifyMask);
        XSync(FDisplay, False);
    }
}

TStateRequests::~TStateRequests() {
    if (FDisplay != nullptr) {
        XCloseDisplay(FDisplay);
    }
}

bool TStateRequests::WaitForAdded(Window window, const std::string& state,
                                  std::chrono::milliseconds timeout) {
    if (FDisplay == nullptr) {
        return false;
    }
    const Atom wmState = XInternAtom(FDisplay, "_NET_WM_STATE", False);
    const auto wanted = static_cast<long>(XInternAtom(FDisplay, state.c_str(), False));
    constexpr long kAdd = 1;
    return WaitUntil(
        [&] {
            // Empties the queue at each poll without blocking. Events that do not match are
            // discarded, so a request for another window or state read here is lost to later
            // calls.
            while (XPending(FDisplay) > 0) {
                XEvent event;
                XNextEvent(FDisplay, &event);
                const XClientMessageEvent& message = event.xclient;
                // One message can name two states to change together, so either slot may hold the
                // wanted atom.
                if (event.type == ClientMessage && message.message_type == wmState &&
                    message.window == window && message.data.l[0] == kAdd &&
                    (message.data.l[1] == wanted || message.data.l[2] == wanted)) {
                    return true;
                }
            }
            return false;
        },
        timeout);
}

bool TX11Session::IsAbove(Window upper, Window lower) const {
    const std::vector<Window> windows = TopLevelWindows(FDisplay);
    const auto upperAt = std::ranges::find(windows, upper);
    const auto lowerAt = std::ranges::find(windows, lower);
    // A later position means higher in the stack. If either window is not a top-level one, the
    // answer is false both ways round, so false alone does not prove the reverse order.
    return upperAt != windows.end() && lowerAt != windows.end() && upperAt > lowerAt;
}

bool SaveScreenshot(Window window, const std::string& file) {
    // The command runs as a separate process that finds its display through the environment, not
    // through a session's connection. The call blocks until it has finished.
    const std::string command = "import -window " + std::to_string(window) + " '" + file + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace pyramona::test_support
