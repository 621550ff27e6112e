#pragma once
// The main window: shows the count under test, starts the search, and keeps the progress.

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "CalcThread.h"
#include "ProgressKeeper.h"
#include "ScopedHandle.h"

namespace pyramona {

// The window's class, and its controls' ids (GetDlgItem).
inline constexpr wchar_t kFormClass[] = L"PyramonaMainForm";
enum TControlId : int { kButtonId = 100, kCountId = 101, kCaptionId = 102 };

class TMainForm {
  public:
    // On the window's thread: makes the window, hidden, and its controls, which runs FormCreate
    // (the load of the count, whose failure the error box shows). While the search runs, the
    // count is saved every `checkpointInterval` too (tests choose a shorter one). Throws
    // std::system_error when the window cannot be made.
    explicit TMainForm(
        std::chrono::milliseconds checkpointInterval = TProgressKeeper::kCheckpointInterval);
    // Destroys the window if it is still there (which runs FormDestroy), then lets the worker
    // go: it is never waited for. The controls' font goes last, after the controls.
    ~TMainForm();

    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // The window, until it is destroyed.
    [[nodiscard]] HWND Handle() const { return FHandle; }
    // Shows the window as the program was started to (wWinMain's `showCommand`).
    void Show(int showCommand);

    HWND Button = nullptr;
    HWND L_Objem = nullptr;
    // The display's timer, on the window (SetTimer), on only once the button is pressed.
    static constexpr UINT_PTR Timer = 1;
    HWND L_PopisObj = nullptr;

    // Called on the window's thread as the end begins, before the end's save (the close's, or
    // the session's end's): the entry stops answering later copies there.
    std::function<void()> EndBegins;

  private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    // Every message of the window, on its thread; each handler runs through Dispatch.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Makes the controls and the font at the window's DPI, and lays the window out.
    void CreateControls();
    // Creates the worker, suspended and at lower priority, and the keeper of its progress, and
    // gives the worker the stored count.
    void FormCreate();
    // Sets the end's bound, calls EndBegins, has the keeper make the end's save (a failure goes
    // to the error box, which the bound then leaves to the user) and requests the worker's stop,
    // without waiting for it.
    void FormDestroy();
    // Starts the search, once (the button stays disabled afterwards), and its checkpoints.
    void ButtonClick();
    // Shows the count under test, whole: a count too long for the window widens it.
    void TimerTimer();
    // At WM_ENDSESSION: the end's bound set, EndBegins called, the search stopped and its count
    // saved, no box; then the process ends.
    void SessionEnd();

    // The font and the layout at `dpi`, for the labels' texts as they are: the controls are
    // placed, and the window is sized (never narrower than it is at that DPI, unless `fresh`)
    // and, when `frame` is given, put there.
    void Arrange(UINT dpi, bool fresh, const RECT* frame);

    const std::chrono::milliseconds FCheckpointInterval;
    // When the close was asked (WM_CLOSE): the end's save has its bound from then.
    std::optional<std::chrono::steady_clock::time_point> FCloseAsked;
    HWND FHandle = nullptr;
    // The controls' font, at FDpi; it outlives them, as the window goes before the form.
    TScopedGdiObject<HFONT> FFont;
    UINT FDpi = USER_DEFAULT_SCREEN_DPI;
};

// The success message, run on the window's thread through the worker's hand-over.
void ShowDialog();

// The one main window, its worker and the keeper of the worker's count, for the window's whole
// life: the last two exist from FormCreate until the window is gone.
extern TMainForm* MainForm;
extern std::unique_ptr<TCalcThread> CalcThread;
extern std::unique_ptr<TProgressKeeper> ProgressKeeper;

// On the window's thread, until the window is destroyed: the message loop, through
// IsDialogMessageW, so that Tab moves the focus and Enter or Space presses the focused button.
// Returns the exit code of WM_QUIT.
int RunMessageLoop(HWND window);

}  // namespace pyramona
