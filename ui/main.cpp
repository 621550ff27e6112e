// The program entry: the application object, the main window and its event loop.

#include <memory>

#include "Dispatch.h"
#include "SessionEnd.h"
#include "uMain.h"

int main(int argc, char** argv) {
    pyramona::TApplication application(argc, argv);
    pyramona::TApplication::setApplicationName(pyramona::kProgramTitle);
    pyramona::TApplication::setApplicationDisplayName(pyramona::kProgramTitle);
    pyramona::QuitOnSessionEnd();

    auto mainForm = std::make_unique<pyramona::TMainForm>();
    pyramona::MainForm = mainForm.get();
    mainForm->show();
    const int result = pyramona::SessionEnded() ? 0 : pyramona::TApplication::exec();

    mainForm.reset();
    pyramona::MainForm = nullptr;
    return result;
}
