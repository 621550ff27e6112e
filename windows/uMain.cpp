#include "uMain.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "Dispatch.h"
#include "EndBound.h"
#include "Form.h"
#include "IntegerText.h"
#include "Layout.h"
#include "MessageBoxes.h"
#include "Resources.h"
#include "SingleInstance.h"
#include "WideText.h"

namespace pyramona {

TMainForm* MainForm = nullptr;
std::unique_ptr<TCalcThread> CalcThread;
std::unique_ptr<TProgressKeeper> ProgressKeeper;

HWND MainWindow() {
    return MainForm != nullptr ? MainForm->Handle() : nullptr;
}

namespace {

constexpr UINT kRefreshMilliseconds = static_cast<UINT>(kRefreshInterval.count());
// The worker's wake-up for its hand-over, and the writer's for a failed checkpoint. Neither
// carries data: each only has the window's thread come and look.
constexpr UINT kHandOverMessage = WM_APP + 1;
constexpr UINT kFailedCheckpointMessage = WM_APP + 2;

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void RegisterFormClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW formClass{};
    formClass.cbSize = sizeof formClass;
    formClass.lpfnWndProc = procedure;
    formClass.hInstance = instance;
    formClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(PYRAMONA_ICON_ID),
                                                    IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                    GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    formClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(PYRAMONA_ICON_ID), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    formClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    formClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    formClass.lpszClassName = kFormClass;
    // A second window of the process finds the class there already.
    RegisterClassExW(&formClass);
}

HWND CreateControl(HWND parent, const wchar_t* controlClass, const wchar_t* text, DWORD style,
                   int id) {
    const HWND control = CreateWindowExW(
        0, controlClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (control == nullptr) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "Unable to create the window's controls");
    }
    return control;
}

}  // namespace

TMainForm::TMainForm(std::chrono::milliseconds checkpointInterval)
    : FCheckpointInterval(checkpointInterval) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterFormClass(instance, &TMainForm::WindowProcedure);
    MainForm = this;
    // Placed at the system's DPI for now; WM_CREATE places it at its own monitor's.
    const UINT dpi = GetDpiForSystem();
    const POINT position = FormPosition(dpi);
    const SIZE frame = FrameSize(LayOut(dpi, SIZE{}, SIZE{}).Client, dpi);
    if (CreateWindowExW(kFormExStyle, kFormClass, kProgramTitle, kFormStyle, position.x, position.y,
                        frame.cx, frame.cy, nullptr, nullptr, instance, this) == nullptr) {
        const DWORD error = GetLastError();
        MainForm = nullptr;
        throw std::system_error(static_cast<int>(error), std::system_category(),
                                "Unable to create the main window");
    }
}

TMainForm::~TMainForm() {
    if (FHandle != nullptr) {
        DestroyWindow(FHandle);
    }
    // Stops the worker, if FormDestroy did not get to it, and frees a worker waiting in the
    // hand-over: nothing is posted to this window from here on. The keeper goes first, as its
    // writer reads the worker's count.
    ProgressKeeper.reset();
    CalcThread.reset();
    MainForm = nullptr;
}

void TMainForm::Show(int showCommand) {
    ShowWindow(FHandle, showCommand);
    UpdateWindow(FHandle);
}

LRESULT CALLBACK TMainForm::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form =
            static_cast<TMainForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->FHandle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->OnMessage(message, wParam, lParam);
}

LRESULT TMainForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            bool created = false;
            Dispatch([&] {
                CreateControls();
                created = true;
            });
            if (!created) {
                return -1;
            }
            Dispatch([this] { FormCreate(); });
            return 0;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
                Dispatch([this] { ButtonClick(); });
                return 0;
            }
            break;
        case WM_TIMER:
            if (wParam == Timer) {
                Dispatch([this] { TimerTimer(); });
                return 0;
            }
            break;
        case kHandOverMessage:
            // The message itself is not read: the worker made it, and this thread has not
            // synchronised with the worker until RunHandedOver takes the hand-over's lock.
            Dispatch([] {
                if (CalcThread) {
                    CalcThread->RunHandedOver();
                }
            });
            return 0;
        case kFailedCheckpointMessage:
            Dispatch([] {
                if (ProgressKeeper) {
                    ProgressKeeper->ShowFailedCheckpoint();
                }
            });
            return 0;
        case WM_DPICHANGED:
            Dispatch([&] { Arrange(HIWORD(wParam), true, reinterpret_cast<RECT*>(lParam)); });
            return 0;
        case DM_GETDEFID:
            // The button is the window's default, as a dialog's is. IsDialogMessageW asks for it
            // at Tab, which then gives the button its default style back, and at Enter, which
            // presses it (unanswered, Tab leaves the button without that style and Enter
            // presses nothing).
            return MAKELRESULT(kButtonId, DC_HASDEFID);
        case WM_ACTIVATE:
            // The focus comes back to the button, as in a dialog, while it can be pressed.
            if (LOWORD(wParam) != WA_INACTIVE) {
                SetFocus(IsWindowEnabled(Button) ? Button : FHandle);
                return 0;
            }
            break;
        case WM_QUERYENDSESSION:
            // The end of the session is never held up: everything is saved at WM_ENDSESSION.
            return TRUE;
        case WM_ENDSESSION:
            if (wParam != FALSE) {
                SessionEnd();
            }
            return 0;
        case WM_CLOSE:
            // Destroying the window may take a while (Wine without a window manager waits 2 s
            // for it to be hidden): the close takes its time from here.
            FCloseAsked = std::chrono::steady_clock::now();
            break;
        case WM_DESTROY:
            KillTimer(FHandle, Timer);
            Dispatch([this] { FormDestroy(); });
            // After the end's box, if any: WM_QUIT would close it at once.
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
            FHandle = nullptr;
            break;
        default:
            if (message == BringForwardMessage()) {
                BringForward(FHandle);
                return 0;
            }
            break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

void TMainForm::CreateControls() {
    // Button is first in the tab order; Enter presses it as Space does (DLGC_DEFPUSHBUTTON).
    Button = CreateControl(FHandle, WC_BUTTONW, WideFromUtf8(kButtonText).c_str(),
                           WS_TABSTOP | BS_DEFPUSHBUTTON, kButtonId);
    L_Objem = CreateControl(FHandle, WC_STATICW, WideFromUtf8(kCountAtStart).c_str(),
                            SS_LEFTNOWORDWRAP | SS_NOPREFIX, kCountId);
    L_PopisObj = CreateControl(FHandle, WC_STATICW, WideFromUtf8(kCaptionText).c_str(),
                               SS_LEFTNOWORDWRAP | SS_NOPREFIX, kCaptionId);
    const UINT dpi = GetDpiForWindow(FHandle);
    const POINT position = FormPosition(dpi);
    const RECT frame{position.x, position.y, position.x, position.y};
    Arrange(dpi, true, &frame);
}

void TMainForm::Arrange(UINT dpi, bool fresh, const RECT* frame) {
    if (!FFont || dpi != FDpi) {
        const LOGFONTW logFont = FormFont(dpi);
        TScopedGdiObject<HFONT> font(CreateFontIndirectW(&logFont));
        for (const HWND control : {Button, L_Objem, L_PopisObj}) {
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
        }
        // The controls use the new font from here on: the old one goes.
        FFont = std::move(font);
        FDpi = dpi;
    }
    const TLayout layout = LayOut(dpi, MeasureText(FFont.Get(), WindowText(L_PopisObj)),
                                  MeasureText(FFont.Get(), WindowText(L_Objem)));
    const auto place = [](HWND control, const RECT& where) {
        MoveWindow(control, where.left, where.top, where.right - where.left,
                   where.bottom - where.top, TRUE);
    };
    place(L_PopisObj, layout.Caption);
    place(L_Objem, layout.Count);
    place(Button, layout.Button);

    SIZE client = layout.Client;
    RECT current{};
    GetClientRect(FHandle, &current);
    if (!fresh) {
        client.cx = std::max(client.cx, current.right);
    }
    if (frame == nullptr && client.cx == current.right && client.cy == current.bottom) {
        return;
    }
    const SIZE size = FrameSize(client, dpi);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (frame == nullptr) {
        flags |= SWP_NOMOVE;
    }
    SetWindowPos(FHandle, nullptr, frame != nullptr ? frame->left : 0,
                 frame != nullptr ? frame->top : 0, size.cx, size.cy, flags);
}

void TMainForm::FormCreate() {
    // The worker's wake-up is a message posted to this window; it goes nowhere once the window
    // is gone, and the worker's destructor frees the hand-over then.
    CalcThread = std::make_unique<TCalcThread>(
        [window = FHandle] { PostMessageW(window, kHandOverMessage, 0, 0); },
        [] { Dispatch(ShowDialog); });
    CalcThread->SetPriority(TThreadPriority::Lower);
    // The worker outlives the keeper, which stops it at the session's end.
    // The session's end comes to this window as WM_ENDSESSION: the writer watches no descriptor.
    TKeeperMechanisms mechanisms;
    mechanisms.wake = [window = FHandle] { PostMessageW(window, kFailedCheckpointMessage, 0, 0); };
    ProgressKeeper = std::make_unique<TProgressKeeper>(
        CalcThread->FCount, FCheckpointInterval,
        [](const std::exception& failure) { ShowException(failure); },
        [worker = CalcThread.get()](std::chrono::milliseconds wait) {
            worker->TerminateAndWait(wait);
        },
        std::move(mechanisms));
    CalcThread->FCount = ProgressKeeper->Load();
}

void TMainForm::FormDestroy() {
    // The first end, unless the session's came before it: the close ends within the bound,
    // and a copy started from now on waits for this one to go.
    EndWithinTheBound(TEndCause::Close);
    if (EndBegins) {
        EndBegins();
    }
    if (ProgressKeeper) {
        // Once the save has returned, a box telling of its failure waits for the user.
        struct TLift {
            ~TLift() { LiftTheBoundForTheUser(); }
        } lift;
        ProgressKeeper->SaveAtEnd(TEnd::WindowGone,
                                  FCloseAsked.value_or(std::chrono::steady_clock::now()));
    }
    if (CalcThread) {
        CalcThread->Terminate();
    }
}

void TMainForm::ButtonClick() {
    EnableWindow(Button, FALSE);
    // The keyboard stays with the window, where Alt+F4 still closes it.
    SetFocus(FHandle);
    CalcThread->Start();
    SetTimer(FHandle, Timer, kRefreshMilliseconds, nullptr);
    ProgressKeeper->StartCheckpoints();
}

void TMainForm::TimerTimer() {
    const std::string count = Int64ToStr(CalcThread->FCount);
    SetWindowTextW(L_Objem, std::wstring(count.begin(), count.end()).c_str());
    // A count too long for the window (beyond 15 digits or so) widens it: it is shown whole.
    Arrange(FDpi, false, nullptr);
}

void TMainForm::SessionEnd() {
    EndWithinTheBound(TEndCause::SessionEnd);
    if (EndBegins) {
        EndBegins();
    }
    if (ProgressKeeper) {
        ProgressKeeper->SaveAtEnd(TEnd::SessionEnd);
    }
    // The count is on disk. Nothing else is to be done, nor waited for: not the worker, nor a
    // box's loop, nor the runtime's exit handlers, which Windows' end would cut short anyway.
    TerminateProcess(GetCurrentProcess(), 0);
}

void ShowDialog() {
    ShowMessage(WideFromUtf8(kSolutionText), 0);
}

int RunMessageLoop(HWND window) {
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) {
            return 1;
        }
        if (got == 0) {
            break;
        }
        if (!IsWindow(window) || !IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

}  // namespace pyramona
