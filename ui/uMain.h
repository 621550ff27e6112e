#pragma once
// The main window: shows the count under test, starts the search, and keeps the progress.

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "CalcThread.h"
#include "ProgressKeeper.h"

namespace pyramona {

class TMainForm : public QWidget {
  public:
    // Builds the window and runs FormCreate; the window is not shown yet. While the search
    // runs, the count is saved every `checkpointInterval` too (tests choose a shorter one).
    explicit TMainForm(
        std::chrono::milliseconds checkpointInterval = TProgressKeeper::kCheckpointInterval);
    // Runs FormDestroy, then lets the worker go (it is never waited for).
    ~TMainForm() override;

    QPushButton* const Button;
    QLabel* const L_Objem;
    QTimer* const Timer;
    QLabel* const L_PopisObj;

  protected:
    // Runs what the worker has handed over, when it wakes this window.
    void customEvent(QEvent* event) override;
    // Watches the screen the window is on, from its first showing.
    void showEvent(QShowEvent* event) override;
    // Keeps the window's fixed size where the platform resized it: a compositor that leaves
    // the frame to Qt while it has no decorations of its own (KWin without its Breeze
    // decoration) may configure the whole window, Qt's frame included, at the content's size,
    // which would hide the button. The window then asks for its size once more, which Qt
    // passes on with the frame added: at most three times in a row, until the platform itself
    // gives it its size or it is on another screen.
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Creates the worker, suspended and at lower priority, and the keeper of its progress, and
    // gives the worker the stored count.
    void FormCreate();
    // Has the keeper make the end's save (it decides where a failure is reported) and requests
    // the worker's stop, without waiting for it.
    void FormDestroy();
    // Starts the search, once (the button stays disabled afterwards), and its checkpoints.
    void ButtonClick();
    // Shows the count under test, whole: a count too long for the window widens it.
    void TimerTimer();
    // Gives the window's size requests their tries back: on another screen (as after a
    // reconnect to a compositor started again) the platform configures the window afresh.
    void ScreenChanged();

    const std::chrono::milliseconds FCheckpointInterval;
    // How many times in a row the window has asked for its size since the platform last gave
    // it, or since it came on its screen.
    int FSizeRequests = 0;
};

// The success message, run on the user interface thread through the worker's hand-over.
void ShowDialog();

// The one main window, its worker and the keeper of the worker's count, for the window's whole
// life: the last two exist from FormCreate until the window is gone.
extern TMainForm* MainForm;
extern std::unique_ptr<TCalcThread> CalcThread;
extern std::unique_ptr<TProgressKeeper> ProgressKeeper;

}  // namespace pyramona
