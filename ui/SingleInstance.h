#pragma once
// One search per folder: the progress file beside the executable is kept by one running copy
// only. The claim is an abstract-namespace local socket named after the folder, so it needs no
// file (it works in a read-only folder) and the kernel drops it with the process, however
// that ends.

#include <QLocalServer>
#include <filesystem>

namespace pyramona {

class TSingleInstance {
  public:
    // Claims `folder` for this process, or, when a running copy holds it already, asks that
    // copy to bring its window to the front. Where neither can be done, nothing is claimed
    // and the program runs as it would alone.
    explicit TSingleInstance(const std::filesystem::path& folder);

    // True when another copy runs from the folder (and has been asked to come to the front).
    [[nodiscard]] bool OtherRunning() const { return FOtherRunning; }

  private:
    QLocalServer FServer;
    bool FOtherRunning = false;
};

}  // namespace pyramona
