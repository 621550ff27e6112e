/*
 * Carries out one text command against another program's windows and processes and answers with
 * one line. Run splits the command at its colon and hands it to a method, and the methods build on
 * state that earlier commands left: the process last started, the main window with its process,
 * and the message box last seen. Actions such as a click or a close record their moment through
 * Mark, and later waits report their time from it. A command that cannot be carried out throws
 * TCommandError, while a wait that runs out, except for the main window, is an ordinary answer.
 */
#include "DriverSession.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <utility>
#include <vector>

#include "DriverWait.h"
#include "ProgramWindows.h"

namespace pyramona::driver {

namespace {

using std::chrono::milliseconds;

// Takes the whole argument or nothing: "250" gives 250 ms, while "250ms" stops at the "m" and
// throws, as does "-1". Emptiness needs its own test, because wcstoll then leaves `end` on the
// terminator, as after a good number. Zero is allowed and makes WaitUntil look just once.
milliseconds Timeout(const std::wstring& argument) {
    wchar_t* end = nullptr;
    const long long value = std::wcstoll(argument.c_str(), &end, 10);
    if (argument.empty() || *end != L'\0' || value < 0) {
        throw TCommandError{L"a time in milliseconds expected, not '" + argument + L"'"};
    }
    return milliseconds(value);
}

std::wstring Number(long long value) {
    return std::to_wstring(value);
}

// Keeps a box's text on one line.
std::wstring OneLine(std::wstring text) {
    // The search resumes at the place just replaced; it moves on because the backslash and letter
    // put there match neither character searched for.
    for (std::size_t at = text.find_first_of(L"\r\n"); at != std::wstring::npos;
         at = text.find_first_of(L"\r\n", at)) {
        text.replace(at, 1, text[at] == L'\r' ? L"\\r" : L"\\n");
    }
    return text;
}

LRESULT CALLBACK CoverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Windows lets only the thread that created a window destroy it, so the session has to end on the
// thread that ran Cover.
TDriverSession::~TDriverSession() {
    if (FCover != nullptr) {
        DestroyWindow(FCover);
    }
}

std::wstring TDriverSession::Run(const std::wstring& command) {
    // Only the first colon separates, so an argument may hold more of them: "start:C:\a.exe" gives
    // the name "start" and the argument "C:\a.exe".
    const std::size_t colon = command.find(L':');
    const std::wstring name = command.substr(0, colon);
    const std::wstring argument = colon == std::wstring::npos ? L"" : command.substr(colon + 1);
    if (name == L"env") {
        return SetEnvironment(argument);
    }
    if (name == L"start" || name == L"run") {
        return Start(argument, name == L"start");
    }
    if (name == L"window") {
        return WaitForWindow(Timeout(argument));
    }
    if (name == L"next-label") {
        return NextLabel(Timeout(argument));
    }
    if (name == L"answer") {
        return WaitForAnswer(Timeout(argument));
    }
    if (name == L"box") {
        return WaitForBox(Timeout(argument));
    }
    if (name == L"end") {
        // BoxShown uses FMainProcess without testing it, so this check covers both calls below.
        if (!FMainProcess) {
            throw TCommandError{L"no main window found yet"};
        }
        return L"end " + WaitForEnd(FMainProcess.Get(), Timeout(argument)) + BoxShown();
    }
    if (name == L"exit") {
        if (!FStarted) {
            throw TCommandError{L"no program started yet"};
        }
        int most = 0;
        // The wait has a statement of its own because `most` is filled in while it runs and read
        // for the answer afterwards. Windows are counted at each look, so one that comes and goes
        // between two looks is not counted.
        const std::wstring end = WaitForEnd(FStarted.Get(), Timeout(argument),
                                            [&] { most = std::max(most, CountMainWindows()); });
        return L"exit " + end + L", with at most " + Number(most) + L" main windows meanwhile";
    }
    if (name == L"key") {
        return Key(argument);
    }
    if (name == L"sleep") {
        const milliseconds duration = Timeout(argument);
        Pump(duration);
        return L"slept " + Number(duration.count()) + L" ms";
    }
    static const std::map<std::wstring, std::wstring (TDriverSession::*)()> plain = {
        {L"controls", &TDriverSession::Controls},     {L"click", &TDriverSession::Click},
        {L"label", &TDriverSession::Label},           {L"ok", &TDriverSession::Ok},
        {L"close", &TDriverSession::Close},           {L"kill", &TDriverSession::Kill},
        {L"foreground", &TDriverSession::Foreground}, {L"cover", &TDriverSession::Cover},
        {L"windows", &TDriverSession::CountWindows},  {L"process", &TDriverSession::Process},
        {L"threads", &TDriverSession::Threads},       {L"layout", &TDriverSession::Layout},
    };
    const auto found = plain.find(name);
    // These commands take no argument, so a colon alone makes one unknown: "click:" is refused.
    if (found == plain.end() || colon != std::wstring::npos) {
        throw TCommandError{L"unknown command '" + command + L"'"};
    }
    return (this->*found->second)();
}

std::wstring TDriverSession::SetEnvironment(const std::wstring& assignment) {
    // Splits at the first equals sign, so the value may contain others: "A=b=c" sets A to "b=c".
    // An empty name is refused, an empty value is not.
    const std::size_t equals = assignment.find(L'=');
    if (equals == std::wstring::npos || equals == 0) {
        throw TCommandError{L"env:NAME=value expected, not 'env:" + assignment + L"'"};
    }
    // Changes the driver's own environment. Start passes CreateProcessW no environment block, so
    // programs started later inherit the change and those already running do not see it.
    SetEnvironmentVariableW(assignment.substr(0, equals).c_str(),
                            assignment.substr(equals + 1).c_str());
    return L"env " + assignment;
}

std::wstring TDriverSession::Start(const std::wstring& commandLine, bool asProgram) {
    // The program is started by its path alone, quoted: it takes no arguments.
    std::wstring line = asProgram ? L"\"" + commandLine + L"\"" : commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line it is given, which is why `line` is a
    // modifiable copy.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        throw TCommandError{L"cannot start " + line + L": error " + Number(GetLastError())};
    }
    const TScopedHandle thread(started.hThread);
    TScopedHandle process(started.hProcess);
    // FStarted and FStartedId stay as they were, so a helper run in the middle of a scenario does
    // not change which program "window" and "exit" refer to.
    if (!asProgram) {
        Mark(L"the request");
        return L"ran " + commandLine;
    }
    FStarted = std::move(process);
    FStartedId = started.dwProcessId;
    Mark(L"the start");
    return L"started";
}

std::wstring TDriverSession::WaitForWindow(milliseconds timeout) {
    const bool shown =
        WaitUntil([&] { return (FMain = FindMainWindow(FStartedId)) != nullptr; }, timeout);
    if (!shown) {
        throw TCommandError{L"no main window within " + Number(timeout.count()) + L" ms"};
    }
    // The rights match the later uses: SYNCHRONIZE for waiting on the end, PROCESS_TERMINATE for
    // Kill, and the query right for the process id and exit status. The open handle also keeps the
    // id from being reused and the status readable once the process has ended.
    FMainProcess.Reset(
        OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                    OwnerProcess(FMain)));
    if (!FMainProcess) {
        throw TCommandError{L"cannot open the main window's process"};
    }
    return L"window " + WindowText(FMain);
}

std::wstring TDriverSession::Controls() {
    const HWND button = Control(ButtonId);
    return L"controls button \"" + WindowText(button) + L"\" " +
           (IsWindowEnabled(button) ? L"enabled" : L"disabled") + L", caption \"" +
           WindowText(Control(CaptionLabelId)) + L"\", count \"" +
           WindowText(Control(CountLabelId)) + L"\"";
}

std::wstring TDriverSession::Click() {
    // Posted: the click may open a modal box, which a sent message would wait for.
    PostMessageW(Control(ButtonId), BM_CLICK, 0, 0);
    // Timed from the posting, so the time reported later includes how long the message lay in the
    // program's queue.
    Mark(L"the click");
    return L"click";
}

std::wstring TDriverSession::Key(const std::wstring& key) {
    static const std::map<std::wstring, WORD> keys = {
        {L"tab", VK_TAB}, {L"enter", VK_RETURN}, {L"space", VK_SPACE}};
    const auto found = keys.find(key);
    if (found == keys.end()) {
        throw TCommandError{L"key:tab, key:enter or key:space expected, not 'key:" + key + L"'"};
    }
    // Typed where the user types: into the foreground window, which must be the program's.
    if (GetForegroundWindow() != MainWindow()) {
        // An answer and not an error, so the run goes on; the moment measured from stays that of
        // the earlier action.
        return L"key " + key + L" not typed: " + Foreground();
    }
    INPUT strokes[2] = {};
    // Both strokes name the same key; the first presses it, and the flag set below turns the
    // second into its release.
    for (INPUT& stroke : strokes) {
        stroke.type = INPUT_KEYBOARD;
        stroke.ki.wVk = found->second;
    }
    strokes[1].ki.dwFlags = KEYEVENTF_KEYUP;
    if (SendInput(2, strokes, sizeof(INPUT)) != 2) {
        throw TCommandError{L"SendInput failed: error " + Number(GetLastError())};
    }
    Mark(L"the key");
    // Leaves the program time to take the key. The moment is marked before this pause, so an
    // answer that came after 30 ms is reported as 100 ms or more.
    Pump(milliseconds(100));
    return L"key " + key;
}

std::wstring TDriverSession::Label() {
    return L"label " + WindowText(Control(CountLabelId));
}

std::wstring TDriverSession::NextLabel(milliseconds timeout) {
    const HWND label = Control(CountLabelId);
    // The text is read when the command begins, so a change made before that counts as the old
    // text, and setting the same text again is no change.
    const std::wstring before = WindowText(label);
    std::wstring text = before;
    if (!WaitUntil([&] { return (text = WindowText(label)) != before; }, timeout)) {
        return L"label " + before + L" unchanged for " + Number(timeout.count()) + L" ms";
    }
    return L"label " + text + L" after " + Number(MillisecondsSince(FMoment)) + L" ms from " +
           FMomentName;
}

std::wstring TDriverSession::WaitForAnswer(milliseconds timeout) {
    // A posted click or a typed key is in the program's queue until the program takes it.
    const HWND button = Control(ButtonId);
    const DWORD process = GetProcessId(FMainProcess.Get());
    const bool answered = WaitUntil(
        [&] { return !IsWindowEnabled(button) || FindMessageBox(process) != nullptr; }, timeout);
    if (!answered) {
        return L"answer none within " + Number(timeout.count()) + L" ms";
    }
    return L"answer after " + Number(MillisecondsSince(FMoment)) + L" ms from " + FMomentName;
}

std::wstring TDriverSession::WaitForBox(milliseconds timeout) {
    // Until a main window has been found, the program last started is watched instead, so a box
    // shown before any main window can be read too.
    const DWORD process = FMainProcess ? GetProcessId(FMainProcess.Get()) : FStartedId;
    if (process == 0) {
        throw TCommandError{L"no program started or found yet"};
    }
    // FBox is what Ok presses later; when the wait runs out it is null, and Ok then throws.
    if (!WaitUntil([&] { return (FBox = FindMessageBox(process)) != nullptr; }, timeout)) {
        return L"box none within " + Number(timeout.count()) + L" ms";
    }
    // The box's controls are made before it is shown, but its text may be set just after.
    Pump(milliseconds(100));
    const std::wstring icon = IconShown(FBox);
    return L"box " + (icon.empty() ? L"no" : icon) + L" icon: " + OneLine(BoxText(FBox));
}

std::wstring TDriverSession::Ok() {
    // The box may have closed since WaitForBox stored it, hence the look at whether the window
    // still exists.
    if (FBox == nullptr || !IsWindow(FBox)) {
        throw TCommandError{L"no message box to answer"};
    }
    PressOk(FBox);
    const HWND box = FBox;
    // Forgotten even if the box stays, so another "ok" needs a "box" before it; the local copy
    // serves the wait.
    FBox = nullptr;
    return WaitUntil([&] { return !IsWindow(box); }, milliseconds(5000))
               ? L"ok"
               : L"ok: the box was still there 5000 ms later";
}

std::wstring TDriverSession::Close() {
    // Posted, so the driver goes on at once while the program handles the close, and "end" can
    // measure how long that takes.
    PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
    Mark(L"the close");
    return L"close";
}

std::wstring TDriverSession::Kill() {
    // Called for its check alone: it throws when no main window has been found.
    MainWindow();
    // The 1 becomes the exit status that "end" reports. TerminateProcess returns without waiting
    // for the process to be gone, so a scenario that needs it gone waits with "end".
    if (!TerminateProcess(FMainProcess.Get(), 1)) {
        throw TCommandError{L"TerminateProcess failed: error " + Number(GetLastError())};
    }
    Mark(L"the kill");
    return L"kill";
}

std::wstring TDriverSession::WaitForEnd(HANDLE process, milliseconds timeout,
                                        const std::function<void()>& meanwhile) {
    const bool ended = WaitUntil(
        [&] {
            // Called before the process is looked at, so it runs at least once, even for a process
            // that has already ended.
            meanwhile();
            // A timeout of zero only looks; the waiting is left to WaitUntil, which dispatches the
            // driver's messages between looks.
            return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        },
        timeout);
    if (!ended) {
        return L"none within " + Number(timeout.count()) + L" ms";
    }
    DWORD status = 0;
    // Read only after the end is seen, as a running process would give STILL_ACTIVE (259) for its
    // status.
    GetExitCodeProcess(process, &status);
    return Number(status) + L" after " + Number(MillisecondsSince(FMoment)) + L" ms from " +
           FMomentName;
}

std::wstring TDriverSession::BoxShown() const {
    const HWND box = FindMessageBox(GetProcessId(FMainProcess.Get()));
    return box != nullptr ? L"; a box shows: " + OneLine(BoxText(box)) : L"";
}

std::wstring TDriverSession::Foreground() {
    const HWND window = GetForegroundWindow();
    // Has to come first: FMain and FCover are null until set, and a null window would match them
    // and be named "main" or "cover".
    if (window == nullptr) {
        return L"foreground none";
    }
    if (window == FMain) {
        return L"foreground main";
    }
    if (window == FCover) {
        return L"foreground cover";
    }
    if (FMainProcess && window == FindMessageBox(GetProcessId(FMainProcess.Get()))) {
        return L"foreground box";
    }
    return L"foreground other " + ClassName(window) + L" \"" + WindowText(window) + L"\"";
}

std::wstring TDriverSession::Cover() {
    // A window of the driver's own over the program's, to see whether the program comes forward.
    if (FCover == nullptr) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = CoverProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"PyramonaDriverCover";
        RegisterClassW(&windowClass);
        FCover = CreateWindowExW(0, windowClass.lpszClassName, L"Driver", WS_OVERLAPPEDWINDOW, 200,
                                 150, 400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
        if (FCover == nullptr) {
            throw TCommandError{L"cannot make a window: error " + Number(GetLastError())};
        }
    }
    ShowWindow(FCover, SW_SHOW);
    // Windows may refuse the foreground to a process, so the answer gives both this result and the
    // window found in front after 200 ms of dispatched messages.
    const bool set = SetForegroundWindow(FCover);
    Pump(milliseconds(200));
    return std::wstring(L"cover: SetForegroundWindow ") + (set ? L"succeeded, " : L"failed, ") +
           Foreground();
}

std::wstring TDriverSession::CountWindows() {
    return L"windows " + Number(CountMainWindows());
}

std::wstring TDriverSession::Process() {
    // In hexadecimal, four digits at least, as Wine's debug channels name a process (+pid).
    wchar_t id[16] = {};
    // Process 44 gives "002c". A 32-bit id has at most eight digits, so the buffer holds it with
    // room to spare.
    std::swprintf(id, 16, L"%04lx", static_cast<unsigned long>(OwnerProcess(MainWindow())));
    return std::wstring(L"process ") + id;
}

std::wstring TDriverSession::Threads() {
    const DWORD process = OwnerProcess(MainWindow());
    // A thread snapshot covers the whole system whatever process id is passed, so the loop picks
    // out the process's own threads.
    const TScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) {
        throw TCommandError{L"CreateToolhelp32Snapshot failed: error " + Number(GetLastError())};
    }
    std::vector<int> priorities;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more;
         more = Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID != process) {
            continue;
        }
        // A thread that ended since the snapshot is left out.
        const TScopedHandle thread(
            OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
        // A thread that cannot be opened gets the same value as a failed query, so one test leaves
        // out both. Priorities are relative to the process's class, with 0 as normal.
        const int priority =
            thread ? GetThreadPriority(thread.Get()) : THREAD_PRIORITY_ERROR_RETURN;
        if (priority != THREAD_PRIORITY_ERROR_RETURN) {
            priorities.push_back(priority);
        }
    }
    std::ranges::sort(priorities);
    // Counts only the priorities that were read: 0, 15 and -2 give "threads 3 at -2 0 15".
    std::wstring line = L"threads " + Number(static_cast<long long>(priorities.size())) + L" at";
    for (const int priority : priorities) {
        line += L" " + Number(priority);
    }
    return line;
}

std::wstring TDriverSession::Layout() {
    // Read as the program sees itself, in its monitor's pixels: a driver unaware of the DPI
    // would be told the sizes scaled back to 96 dpi.
    const DPI_AWARENESS_CONTEXT before =
        SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HWND main = MainWindow();
    RECT client{};
    GetClientRect(main, &client);
    RECT button{};
    GetWindowRect(Control(ButtonId), &button);
    // Turns screen coordinates into client ones, taking the RECT as two points. With the client
    // area's corner at 100, 130 on the screen, a button at 120 150 220 180 becomes 20 20 120 50.
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&button), 2);
    const UINT dpi = GetDpiForWindow(main);
    if (before != nullptr) {
        SetThreadDpiAwarenessContext(before);
    }
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    return L"layout dpi " + Number(dpi) + L", client " + Number(client.right) + L" x " +
           Number(client.bottom) + L", button " + Number(button.left) + L" " + Number(button.top) +
           L" " + Number(button.right) + L" " + Number(button.bottom);
}

HWND TDriverSession::MainWindow() const {
    if (FMain == nullptr) {
        throw TCommandError{L"no main window found yet"};
    }
    return FMain;
}

HWND TDriverSession::Control(int id) const {
    const HWND control = GetDlgItem(MainWindow(), id);
    // Also reached when the main window found earlier no longer exists, since GetDlgItem then
    // finds nothing.
    if (control == nullptr) {
        throw TCommandError{L"the main window has no control " + Number(id)};
    }
    return control;
}

// `what` ends the timed answers, as in "after 35 ms from the click"; each call replaces the moment
// before it.
void TDriverSession::Mark(const wchar_t* what) {
    FMoment = std::chrono::steady_clock::now();
    FMomentName = what;
}

}  // namespace pyramona::driver
