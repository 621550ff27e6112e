// The program entry: one search per progress file and user, the main window with the count
// loaded before it is shown, and the window's message loop.

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <optional>

#include "Dispatch.h"
#include "MessageBoxes.h"
#include "ProgressFile.h"
#include "SecondCopy.h"
#include "SingleInstance.h"
#include "WideText.h"
#include "uMain.h"

namespace {

#ifdef PYRAMONA_CHECKPOINT_SECONDS
// The tests' own build, which waits seconds, not a minute, for a checkpoint.
constexpr std::chrono::milliseconds kCheckpointInterval =
    std::chrono::seconds(PYRAMONA_CHECKPOINT_SECONDS);
#else
constexpr std::chrono::milliseconds kCheckpointInterval = pyramona::kCheckpointInterval;
#endif

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    // Before anything loads a library by name: from System32 alone, never from the program's
    // folder (Downloads, a stick), where a DLL of that name may lie beside pyramona.exe, nor
    // from the current folder. What the executable imports is bound before this runs, from the
    // known DLLs and the manifest's common controls.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    // The common controls of version 6 that the manifest asks for, with the system's styles.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    // A second copy of the same user's for the same progress file only brings the first one's
    // window forward; one that the first does not answer says why.
    std::optional<pyramona::TSingleInstance> instance;
    if (const auto progressFile = pyramona::ProgressFilePath()) {
        instance.emplace(*progressFile);
        const pyramona::TClaimOutcome outcome = instance->Outcome();
        if (outcome == pyramona::TClaimOutcome::Unanswered) {
            pyramona::ShowMessage(pyramona::WideFromUtf8(pyramona::UnansweredText(*progressFile)),
                                  MB_ICONWARNING);
        }
        if (!pyramona::Runs(outcome)) {
            return pyramona::ExitStatus(outcome);
        }
    }

    int result = 1;
    pyramona::Dispatch([&] {
        pyramona::TMainForm mainForm(kCheckpointInterval);
        if (instance) {
            mainForm.EndBegins = [&] { instance->StopAnswering(); };
            pyramona::Dispatch([&] { instance->Publish(mainForm.Handle()); });
        }
        mainForm.Show(showCommand);
        result = pyramona::RunMessageLoop(mainForm.Handle());
    });
    return result;
}
