// The program entry: the application object, the program's life on the desktop (session/: the
// platform, the one search per progress file, the session's and the display's end) wired to the
// main window (ui/), and the window's event loop.

#include <QIcon>
#include <memory>
#include <optional>

#include "AbnormalEnd.h"
#include "Dispatch.h"
#include "DisplayPlatform.h"
#include "MainWindow.h"
#include "MessageBoxes.h"
#include "ProgressFile.h"
#include "SecondCopy.h"
#include "SessionEnd.h"
#include "SingleInstance.h"
#include "StartupNotification.h"
#include "uMain.h"

int main(int argc, char** argv) {
    pyramona::ChooseDisplayPlatform();
    pyramona::KeepStartupId();
    pyramona::TApplication application(argc, argv);
    pyramona::DisplayPlatformStarted();
    pyramona::TApplication::setApplicationName(pyramona::kProgramTitle);
    pyramona::TApplication::setApplicationDisplayName(pyramona::kProgramTitle);
    pyramona::TApplication::setDesktopFileName(QStringLiteral("pyramona"));
    QIcon icon;
    for (const int size : {16, 32, 64, 128}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size));
    }
    pyramona::TApplication::setWindowIcon(icon);

    // A second copy of the same user's for the same progress file only brings the first one's
    // window to the front; one that the first does not answer says why.
    std::optional<pyramona::TSingleInstance> instance;
    if (const auto progressFile = pyramona::ProgressFilePath()) {
        instance.emplace(*progressFile, [] { return pyramona::MainWindow(); });
        const pyramona::TClaimOutcome outcome = instance->Outcome();
        if (!pyramona::Runs(outcome)) {
            // This copy shows no main window, which would end its launcher's notification: the
            // running copy's comes to the front instead, or this copy's box says why not.
            pyramona::EndStartupNotification();
            if (outcome == pyramona::TClaimOutcome::Unanswered) {
                pyramona::ShowMessage(
                    QString::fromStdString(pyramona::UnansweredText(*progressFile)),
                    QMessageBox::Warning);
            }
            return pyramona::ExitStatus(outcome);
        }
    }
    pyramona::QuitOnSessionEnd();
    pyramona::SaveOnAbnormalEnd();

    auto mainForm = std::make_unique<pyramona::TMainForm>();
    pyramona::MainForm = mainForm.get();
    mainForm->show();
    const int result = pyramona::SessionEnded() ? 0 : pyramona::TApplication::exec();

    // The end has begun: the last save, and a box should it fail, are still to come.
    if (instance) {
        instance->StopAnswering();
    }
    // The user's close, unless a session signal or the display's end came first: its save is
    // bounded too.
    pyramona::CloseWithinTheBound();
    mainForm.reset();
    pyramona::MainForm = nullptr;
    return result;
}
