#pragma once
// One search per progress file and user: a progress file is kept by one running copy of each
// user only. The claim is a lock on a file in a folder of the user's own that no other user may
// enter ($XDG_RUNTIME_DIR/pyramona, or $XDG_STATE_HOME/pyramona without a runtime folder), so
// no other user can take it, see it or talk to it, and the kernel drops it with the process,
// however that ends. Beside the lock, a local socket lets a second copy ask the first to come to
// the front, passing on its activation token; the running copy reads at most one short line
// from each, answers it, takes a few at a time, and lets each go within a second. A copy that ends
// normally removes both files; one that is killed leaves them for the next copy, which takes them
// over.

#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "SecondCopy.h"

namespace pyramona {

class TSingleInstance {
  public:
    // Claims `progressFile` for this process until it ends, or, when a running copy of this
    // user's holds it already, asks that copy to bring its window to the front. When that copy
    // does not answer (it is closing), waits for its claim and takes it: the request and the
    // wait together take at most kClaimWait. Where
    // nothing can be done (no private folder can be had), nothing is claimed and the program
    // runs as it would alone. A request to come to the front brings `window()` forward (see
    // ComeToFront): the entry hands in the main window, which this folder knows nothing of.
    TSingleInstance(const std::filesystem::path& progressFile, std::function<QWidget*()> window);
    // Lets the claim go, removing its socket and its lock file. Destroy it only once the end's
    // save is made: the next copy may claim the file at once.
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // OtherRunning when another copy of this user's keeps the file, and has answered that it
    // comes to the front. Unanswered when another copy of this user's keeps the file but did
    // not answer, and had not let it go after kClaimWait either (it waits on its user's
    // answer to a box, or hangs): this copy then said so on standard error, and the entry says
    // it in a box. A copy that is closing lets the file go within that wait, and this one
    // claims it.
    [[nodiscard]] TClaimOutcome Outcome() const { return FOutcome; }

    // From now on answers no copy: for a copy whose end has begun, so that a copy started
    // meanwhile waits for the claim and runs once this one has ended, rather than bring to the
    // front a window that is going (or the box of a failed last save). A request under way
    // is let go without an answer.
    void StopAnswering();

  private:
    // Reads `peer`'s request to come to the front, within the bounds above, and then takes it.
    void TakeRequest(QLocalSocket* peer);

    const std::function<QWidget*()> FWindow;
    QLocalServer FServer;
    // The descriptor that holds the lock, and the lock file's path; -1 when nothing is claimed.
    int FLock = -1;
    std::filesystem::path FLockPath;
    int FPeers = 0;
    bool FAnswering = true;
    TClaimOutcome FOutcome = TClaimOutcome::Unclaimed;
};

}  // namespace pyramona
