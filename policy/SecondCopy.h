#pragma once
// What a second copy of the same user's, started for a progress file that a running copy keeps,
// does: the claim on the progress file is each system's (session/SingleInstance.h,
// windows/SingleInstance.h), what follows from it is decided here, once for both programs.

#include <filesystem>
#include <string>

namespace pyramona {

// The outcome of a copy's claim on its progress file.
enum class TClaimOutcome {
    Claimed,       // this copy keeps the file: it runs
    Unclaimed,     // nothing could be claimed (no private place for the claim): it runs alone
    OtherRunning,  // the running copy took the request to come to the front: this copy ends, 0
    Unanswered,    // the running copy neither answered nor let the file go within kClaimWait
};

// True when a copy with `outcome` runs as the program.
constexpr bool Runs(TClaimOutcome outcome) {
    return outcome == TClaimOutcome::Claimed || outcome == TClaimOutcome::Unclaimed;
}

// The exit status of a copy that does not run: 0 once the running copy came to the front, 1
// when it did not answer.
constexpr int ExitStatus(TClaimOutcome outcome) {
    return outcome == TClaimOutcome::Unanswered ? 1 : 0;
}

// The box an unanswered copy shows before it ends, naming the file the running copy keeps: a
// copy started from a menu has nowhere else to say it. The running copy is most often ending
// and waiting on its own box; else it hangs.
std::string UnansweredText(const std::filesystem::path& progressFile);

}  // namespace pyramona
