#pragma once
// The main window: shows the count under test, starts the search, and keeps the progress.

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "CalcThread.h"

namespace pyramona {

class TMainForm : public QWidget {
  public:
    // Builds the window and runs FormCreate; the window is not shown yet.
    TMainForm();
    // Runs FormDestroy, then lets the worker go (it is never waited for).
    ~TMainForm() override;

    QPushButton* const Button;
    QLabel* const L_Objem;
    QTimer* const Timer;
    QLabel* const L_PopisObj;

  protected:
    // Runs what the worker has handed over, when it wakes this window.
    void customEvent(QEvent* event) override;

  private:
    // Creates the worker, suspended and at lower priority, and gives it the stored count.
    void FormCreate();
    // Saves the count reached and requests the worker's stop, without waiting for it.
    void FormDestroy();
    // Starts the search, once: the button stays disabled afterwards.
    void ButtonClick();
    // Shows the count under test.
    void TimerTimer();
};

// The success message, run on the user interface thread through the worker's hand-over.
void ShowDialog();

// The one main window, and its worker, for the window's whole life.
extern TMainForm* MainForm;
extern std::unique_ptr<TCalcThread> CalcThread;

}  // namespace pyramona
