#include "uMain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QResizeEvent>
#include <QWindow>
#include <algorithm>

#include "Accessibility.h"
#include "Dispatch.h"
#include "Form.h"
#include "IntegerText.h"
#include "MainWindow.h"
#include "SessionEnd.h"

namespace pyramona {

TMainForm* MainForm = nullptr;
std::unique_ptr<TCalcThread> CalcThread;
std::unique_ptr<TProgressKeeper> ProgressKeeper;

QWidget* MainWindow() {
    return MainForm;
}

namespace {

// "MS Sans Serif" where installed; otherwise Liberation Sans, which has the same metrics as
// the fonts it replaces, so that every text fits where it is placed.
QFont FormFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// How often in a row the window asks again for its size when the platform gives it another.
constexpr int kMaxSizeRequests = 3;

}  // namespace

TMainForm::TMainForm(std::chrono::milliseconds checkpointInterval)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      Button(new QPushButton(QString::fromUtf8(kButtonText), this)),
      L_Objem(new QLabel(QString::fromUtf8(kCountAtStart), this)),
      Timer(new QTimer(this)),
      L_PopisObj(new QLabel(QString::fromUtf8(kCaptionText), this)),
      FCheckpointInterval(checkpointInterval) {
    PresentAsWindow(this);
    setWindowTitle(kProgramTitle);
    setFont(FormFont());
    move(kFormPosition.x, kFormPosition.y);
    setFixedSize(kClientWidth, kClientHeight);

    // Both labels size themselves to their text. A sans font wider than the one the window is
    // drawn with moves the count right, so that the caption never runs into it.
    L_PopisObj->move(kCaptionPlace.x, kCaptionPlace.y);
    L_PopisObj->adjustSize();
    L_Objem->move(std::max(kCountPlace.x, L_PopisObj->x() + L_PopisObj->width() + kLabelGap),
                  kCountPlace.y);
    L_Objem->adjustSize();
    Button->setGeometry(kButtonPlace.left, kButtonPlace.top, kButtonPlace.width,
                        kButtonPlace.height);
    // Enter presses the focused button, as Space does.
    Button->setAutoDefault(true);
    Button->setFocus();
    // Assistive technology reads the count as labelled by its caption.
    L_PopisObj->setBuddy(L_Objem);

    Timer->setInterval(kRefreshInterval);
    Timer->setTimerType(Qt::PreciseTimer);

    connect(Button, &QPushButton::clicked, this, [this] { Dispatch([this] { ButtonClick(); }); });
    connect(Timer, &QTimer::timeout, this, [this] { Dispatch([this] { TimerTimer(); }); });

    Dispatch([this] { FormCreate(); });
}

TMainForm::~TMainForm() {
    Dispatch([this] { FormDestroy(); });
    // Stops the worker, if FormDestroy did not get to it, and frees a worker waiting in the
    // hand-over: nothing is posted to this window from here on. The keeper goes first, as it
    // reads the worker's count.
    ProgressKeeper.reset();
    CalcThread.reset();
}

void TMainForm::FormCreate() {
    // The worker's wake-up is an empty event to this window; Qt drops it if the window is
    // gone by the time it would be delivered.
    CalcThread = std::make_unique<TCalcThread>(
        [this] { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); },
        [] { Dispatch(ShowDialog); });
    CalcThread->SetPriority(TThreadPriority::Lower);
    // The worker outlives the keeper, whose writer stops it at a session signal.
    // A session signal reaches the writer through its descriptor; a failed checkpoint's box is
    // queued to this window, and dropped with it.
    TKeeperMechanisms mechanisms;
    mechanisms.wake = [this] {
        QMetaObject::invokeMethod(
            this,
            [] {
                if (ProgressKeeper) {
                    ProgressKeeper->ShowFailedCheckpoint();
                }
            },
            Qt::QueuedConnection);
    };
    mechanisms.sessionSignalFd = SessionSignalFd();
    mechanisms.sessionEnded = [] { return SessionEnded(); };
    ProgressKeeper = std::make_unique<TProgressKeeper>(
        CalcThread->FCount, FCheckpointInterval,
        [](const std::exception& failure) { ShowException(failure); },
        [worker = CalcThread.get()](std::chrono::milliseconds wait) {
            worker->TerminateAndWait(wait);
        },
        std::move(mechanisms));
    CalcThread->FCount = ProgressKeeper->Load();
}

void TMainForm::customEvent(QEvent*) {
    // The only custom event this window gets is the worker's wake-up. The event itself is not
    // read: the worker made it, and this thread has not synchronised with the worker until
    // RunHandedOver takes the hand-over's lock.
    if (CalcThread) {
        CalcThread->RunHandedOver();
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's handle exists from its first showing on, and stays.
    connect(windowHandle(), &QWindow::screenChanged, this, &TMainForm::ScreenChanged,
            Qt::UniqueConnection);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (size() == minimumSize()) {
        // The platform's own configure gives the tries back; the window's own request coming
        // back granted (not spontaneous) does not, or a platform that insists would be asked
        // again and again.
        if (event->spontaneous()) {
            FSizeRequests = 0;
        }
        return;
    }
    // A few times over (KWin configures the frame-less size twice as it maps the window); a
    // platform that insists on another size (a tiling window manager) then keeps it.
    if (++FSizeRequests <= kMaxSizeRequests) {
        // After the platform's own handling of the configure that made this size.
        QTimer::singleShot(0, this, [this] { resize(minimumSize()); });
    }
}

void TMainForm::ScreenChanged() {
    // A compositor started again announces its outputs anew, and maps the window afresh.
    FSizeRequests = 0;
}

void TMainForm::FormDestroy() {
    {
        // Once the save has returned, a box telling of its failure waits for the user.
        struct TLift {
            ~TLift() { LiftTheBoundForTheUser(); }
        } lift;
        ProgressKeeper->SaveAtEnd(TEnd::WindowGone);
    }
    CalcThread->Terminate();
}

void TMainForm::ButtonClick() {
    Button->setEnabled(false);
    CalcThread->Start();
    Timer->start();
    ProgressKeeper->StartCheckpoints();
}

void TMainForm::TimerTimer() {
    L_Objem->setText(QString::fromStdString(Int64ToStr(CalcThread->FCount)));
    L_Objem->adjustSize();
    // A count too long for the window (beyond 15 digits or so) widens it: it is shown whole.
    const int needed = L_Objem->geometry().right() + 1 + kRightMargin;
    if (needed > width()) {
        setFixedSize(needed, height());
    }
}

void ShowDialog() {
    ShowMessage(QString::fromUtf8(kSolutionText), QMessageBox::NoIcon);
}

}  // namespace pyramona
