// pyramona-driver.exe COMMAND...: drives the Windows program from outside, as a person would,
// for its end-to-end tests. The commands run in order, in one process (Wine's start costs more
// than a scenario's steps), each bounded in time, each printing one line on standard output in
// UTF-8. A command that cannot be carried out prints "error: ..." and ends the run with status 2.
//
//   env:NAME=value   the environment of the programs started after it
//   start:PATH       starts the program at PATH; times from it
//   run:COMMAND      starts another program (say, "wineboot.exe --end-session"); times from it
//   window:MS        waits for the main window, of the program started last, else of any
//   controls         the button's text and whether it is enabled, the two labels' texts
//   click            presses the button; times from it
//   key:KEY          types tab, enter or space into the main window, in the foreground;
//                    times from it
//   label            the count label's text
//   next-label:MS    waits for the count label to change
//   answer:MS        waits for the program to answer a press of the button: the button
//                    disabled, or a box shown
//   box:MS           waits for a message box of the main window's process: which icon it
//                    shows (error, warning, information, question, unknown or no), its text
//   ok               presses the box's OK and waits for the box to go
//   close            asks the main window to close (WM_CLOSE); times from it
//   kill             ends the main window's process with TerminateProcess; times from it
//   end:MS           waits for the main window's process to end: its exit status (or the box
//                    it still shows)
//   exit:MS          waits for the program started last to end: its exit status, and the
//                    most windows of the main window's class there were meanwhile
//   windows          how many windows of the main window's class exist
//   cover            shows a window of the driver's own and puts it in the foreground
//   foreground       which window is in the foreground
//   process          the main window's process id, in hexadecimal, as Wine's +pid shows it
//   threads          the priorities of the main window's process's threads, lowest first
//   layout           the main window's DPI, its client area's size and the button's place
//                    in it, in the window's own pixels: "layout dpi D, client W x H, button
//                    LEFT TOP RIGHT BOTTOM"
//   sleep:MS         waits, answering the driver's own messages

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "DriverSession.h"

namespace {

void PrintLine(const std::wstring& line) {
    const std::wstring text = line + L"\n";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

std::wstring Wide(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    wide.resize(size > 0 ? size - 1 : 0);
    return wide;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // The lines end in "\n" alone, as the tests on Linux read them.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2) {
        PrintLine(L"error: no command given; see the top of Driver.cpp");
        return 2;
    }
    pyramona::driver::TDriverSession session;
    for (int at = 1; at < argc; ++at) {
        try {
            PrintLine(session.Run(argv[at]));
        } catch (const pyramona::driver::TCommandError& error) {
            PrintLine(L"error: " + std::wstring(argv[at]) + L": " + error.message);
            return 2;
        } catch (const std::runtime_error& error) {
            PrintLine(L"error: " + std::wstring(argv[at]) + L": " + Wide(error.what()));
            return 2;
        }
    }
    return 0;
}
