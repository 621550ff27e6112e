#pragma once
// What a launcher hears of the startup notifications on an X display (the freedesktop
// startup-notification protocol): the messages sent to the root window.

#include <X11/Xlib.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace pyramona::test_support {

class TStartupListener {
  public:
    // Listens on the display named `display`, or DISPLAY's when empty, from now on.
    explicit TStartupListener(const std::string& display = {});
    ~TStartupListener();
    TStartupListener(const TStartupListener&) = delete;
    TStartupListener& operator=(const TStartupListener&) = delete;

    bool Ok() const { return FDisplay != nullptr; }
    // The whole messages heard so far ("remove: ID=…"), once at least `count` have come, or
    // those there are when `timeout` has passed.
    std::vector<std::string> WaitForMessages(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  private:
    Display* FDisplay;
    Atom FBegin = None;
    Atom FMore = None;
    // The parts of each sender's message that is not whole yet.
    std::map<Window, std::string> FParts;
    std::vector<std::string> FMessages;
};

}  // namespace pyramona::test_support
