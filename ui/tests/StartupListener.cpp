/*
 * Subscribes to the root window's client messages in the constructor, then joins their fixed-size
 * pieces per sender window until a zero byte completes a text. Reading happens only inside
 * WaitForMessages, and completed texts pile up over the listener's life, so `count` is a running
 * total.
 */
#include "StartupListener.h"

#include <thread>

namespace pyramona::test_support {

TStartupListener::TStartupListener(const std::string& display)
    : FDisplay(XOpenDisplay(display.empty() ? nullptr : display.c_str())) {
    if (FDisplay == nullptr) {
        return;
    }
    FBegin = XInternAtom(FDisplay, "_NET_STARTUP_INFO_BEGIN", False);
    FMore = XInternAtom(FDisplay, "_NET_STARTUP_INFO", False);
    // Startup messages are broadcast to the root with this event mask, so selecting it is what
    // delivers them here.
    XSelectInput(FDisplay, DefaultRootWindow(FDisplay), PropertyChangeMask);
    XSync(FDisplay, False);
}

TStartupListener::~TStartupListener() {
    if (FDisplay != nullptr) {
        XCloseDisplay(FDisplay);
    }
}

std::vector<std::string> TStartupListener::WaitForMessages(std::size_t count,
                                                           std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (FDisplay != nullptr && FMessages.size() < count &&
           std::chrono::steady_clock::now() < deadline) {
        // XNextEvent blocks on an empty queue, which would overrun the deadline.
        if (XPending(FDisplay) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        XEvent event{};
        XNextEvent(FDisplay, &event);
        const XClientMessageEvent& message = event.xclient;
        if (event.type != ClientMessage || message.format != 8 ||
            (message.message_type != FBegin && message.message_type != FMore)) {
            continue;
        }
        std::string& parts = FParts[message.window];
        if (message.message_type == FBegin) {
            parts.clear();
        }
        // The piece holds 20 bytes and need not contain a terminator: 25 characters arrive as 20,
        // then 5 plus the zero.
        parts.append(message.data.b, sizeof message.data.b);
        if (const std::size_t end = parts.find('\0'); end != std::string::npos) {
            FMessages.push_back(parts.substr(0, end));
            FParts.erase(message.window);
        }
    }
    return FMessages;
}

}  // namespace pyramona::test_support
