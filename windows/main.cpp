// The program entry: one search per program folder and user, the main window with the count
// loaded before it is shown, and the window's message loop.

#include <windows.h>

#include <commctrl.h>

#include <chrono>

#include "Dispatch.h"
#include "SingleInstance.h"
#include "uMain.h"

namespace {

#ifdef PYRAMONA_CHECKPOINT_SECONDS
// The tests' own build, which waits seconds, not a minute, for a checkpoint.
constexpr std::chrono::milliseconds kCheckpointInterval =
    std::chrono::seconds(PYRAMONA_CHECKPOINT_SECONDS);
#else
constexpr std::chrono::milliseconds kCheckpointInterval =
    pyramona::TProgressKeeper::kCheckpointInterval;
#endif

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    // The common controls of version 6 that the manifest asks for, with the system's styles.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    // A second copy for the same program folder and user only brings the first one's window
    // forward.
    pyramona::TSingleInstance instance;
    if (instance.OtherRunning()) {
        return 0;
    }
    if (instance.Unanswered()) {
        return 1;
    }

    int result = 1;
    pyramona::Dispatch([&] {
        pyramona::TMainForm mainForm(kCheckpointInterval);
        instance.Publish(mainForm.Handle());
        mainForm.Show(showCommand);
        result = pyramona::RunMessageLoop(mainForm.Handle());
    });
    return result;
}
