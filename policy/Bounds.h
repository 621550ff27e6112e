#pragma once
// The bounds both programs keep, each named once: how often the count is saved while the search
// runs, how long the load waits for a file another program holds, how long any end may take,
// and how long the steps inside an end may wait (the window's refresh is the form's, Form.h).
// Each system's mechanisms (session/SessionEnd.h's alarm on Linux, windows/EndBound.h's timer
// on Windows) enforce them; the keeper and the claim decide by them.

#include <chrono>

namespace pyramona {

// A checkpoint of the count every minute while the search runs: a power cut or a kill loses at
// most that minute.
inline constexpr std::chrono::milliseconds kCheckpointInterval = std::chrono::seconds(60);

// The longest the program takes to end after its first end (a close, the session's end, a lost
// display), whatever it waits for on the disk. Still running then, it ends itself with exit
// status 1 and one line on standard error.
inline constexpr std::chrono::seconds kEndBound{5};

// How long after the first end the end's save may go on retrying a file that another program
// holds: what is left of kEndBound after it is for the process to go.
inline constexpr std::chrono::milliseconds kEndSaveRetry{4000};

// How long the load at the start, before the window shows, tries again a work.ini that another
// program holds so that nobody may read it (a scanner's hold mostly ends within milliseconds).
inline constexpr std::chrono::milliseconds kLoadRetry{2000};

// How long the save at a session's end waits for the search to stop, so that it writes the last
// count: a search at idle priority may not run at all on a busy machine.
inline constexpr std::chrono::milliseconds kSearchStopWait{250};

// How long the save before a reconnect to a compositor is waited for: Qt ends the process at
// once should the reconnect fail, and the window's thread must not wait on a slow disk for long.
inline constexpr std::chrono::milliseconds kReconnectWait{200};

// How long a second copy waits for the running copy's answer and, when none comes (the running
// copy is ending, and makes its last save), for its claim to come free: the two together.
// Longer than kEndBound, so that a copy started during the first's end runs once that has gone.
inline constexpr std::chrono::milliseconds kClaimWait{10000};

// The time point until which the end's save that begins at `firstEnd` may be retried.
constexpr std::chrono::steady_clock::time_point EndSaveRetryUntil(
    std::chrono::steady_clock::time_point firstEnd) {
    return firstEnd + kEndSaveRetry;
}

static_assert(kEndSaveRetry < kEndBound, "the end's save leaves time for the process to go");
static_assert(kClaimWait > kEndBound, "a copy started during an end outwaits that end");

}  // namespace pyramona
