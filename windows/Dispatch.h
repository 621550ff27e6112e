#pragma once
// The net that catches a failure escaping a window procedure's handler and shows it to the user
// instead: a C++ exception must never unwind through the system's code that called the window
// procedure.

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "RunReportingFailure.h"

namespace pyramona {

// The text of the error box for a failure's message: the message, with "." appended when its
// last character sorts after ".".
std::wstring ErrorBoxText(std::wstring message);

// On the window's thread: shows the error box for a failure that escaped a handler: error icon,
// one OK button, ErrorBoxText of its message (UTF-8, see WideFromUtf8); returns once closed.
void ShowException(const std::exception& failure);

// Runs a handler; a failure escaping it is shown in the error box, and the program goes on.
// Every handler of the window procedure runs through this.
template <typename Handler>
void Dispatch(Handler&& handler) noexcept {
    RunReportingFailure(std::forward<Handler>(handler), ShowException);
}

}  // namespace pyramona
