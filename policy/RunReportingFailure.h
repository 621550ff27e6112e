#pragma once
// Work whose failure must not unwind its caller (a window's event handler), for both programs'
// windows: what escapes it goes to a reporter instead.

#include <exception>
#include <stdexcept>
#include <utility>

namespace pyramona {

// Runs `work`; a failure escaping it goes to `report`, as a std::exception ("Unknown failure"
// for anything else). On the caller's thread; waits for `work` and `report` alone.
template <typename Work, typename Report>
void RunReportingFailure(Work&& work, Report&& report) noexcept {
    try {
        std::forward<Work>(work)();
    } catch (const std::exception& failure) {
        report(failure);
    } catch (...) {
        report(std::runtime_error("Unknown failure"));
    }
}

}  // namespace pyramona
