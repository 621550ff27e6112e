// The program entry: one search per program folder and user, the main window with the count
// loaded before it is shown, and the window's message loop.

#include <windows.h>

#include <commctrl.h>

#include "Dispatch.h"
#include "SingleInstance.h"
#include "uMain.h"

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
        pyramona::TMainForm mainForm;
        instance.Publish(mainForm.Handle());
        mainForm.Show(showCommand);
        result = pyramona::RunMessageLoop(mainForm.Handle());
    });
    return result;
}
