// The real program in a real X session, used as a person uses it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "FileBytes.h"
#include "IniText.h"
#include "IntegerText.h"
#include "ProgramRun.h"
#include "RuntimeFolder.h"
#include "StartupListener.h"
#include "StateFolder.h"
#include "TemporaryDirectory.h"
#include "WaitUntil.h"
#include "X11Session.h"
#include "XServer.h"

namespace pyramona {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::TProgramRun;
using test_support::TWindowInfo;
using test_support::TX11Session;

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(FX.Ok()) << "no X display to run the program on"; }

    static std::filesystem::path Executable() { return std::getenv("PYRAMONA_EXECUTABLE"); }

    // The main window of a run, once it is shown: its one window of the main window's size.
    TWindowInfo MainWindow(const TProgramRun& run) { return MainWindow(FX, run); }
    static TWindowInfo MainWindow(const TX11Session& x, const TProgramRun& run) {
        TWindowInfo main{};
        const bool shown = test_support::WaitUntil([&] {
            for (const TWindowInfo& window : x.Windows(run.Pid(), "Pyramona")) {
                if (window.width == 250 && window.height == 75) {
                    main = window;
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(shown) << "the window did not appear";
        return main;
    }
    void PressStart(const TWindowInfo& window) { PressStart(FX, window); }
    static void PressStart(const TX11Session& x, const TWindowInfo& window) {
        x.Click(window.id, 8 + 233 / 2, 48 + 25 / 2);
    }

    static std::int64_t StoredCount(const TProgramRun& run) {
        const auto value = FindIniValue(run.StoredText(), "Progress", "Count");
        return value ? StrToInt64(*value) : -1;
    }
    static void ExpectCleanExit(TProgramRun& run) {
        const std::optional<int> status = run.WaitForExit();
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }

    TX11Session FX;
};

TEST_F(ProgramTest, SearchesAfterTheClickAndSavesOnCloseKeepingTheRestOfTheFile) {
    TProgramRun run(Executable(), "; kept\n[Other]\nA=1\n\n[Progress]\nCount=500\n[Last]\nB=2\n");
    const TWindowInfo window = MainWindow(run);
    EXPECT_EQ(window.x, 232);
    EXPECT_EQ(window.y, 190);
    EXPECT_EQ(window.width, 250);
    EXPECT_EQ(window.height, 75);

    PressStart(window);
    ASSERT_TRUE(run.WaitForSearch()) << "the search did not start at lower priority";
    std::this_thread::sleep_for(2500ms);  // past the first refresh, for the screenshot
    if (const char* screenshot = std::getenv("PYRAMONA_SCREENSHOT")) {
        EXPECT_TRUE(test_support::SaveScreenshot(window.id, screenshot));
    }
    FX.RequestClose(window.id);
    ExpectCleanExit(run);

    EXPECT_GT(StoredCount(run), 500);
    const std::string stored = run.StoredText();
    EXPECT_EQ(stored.substr(0, stored.find("Count=")), "; kept\n[Other]\nA=1\n\n[Progress]\n");
    EXPECT_TRUE(stored.ends_with("\n[Last]\nB=2\n")) << stored;
}

TEST_F(ProgramTest, ASessionEndSignalWhileSearchingSavesTheCount) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TProgramRun run(Executable(), "[Progress]\nCount=1000\n");
        PressStart(MainWindow(run));
        ASSERT_TRUE(run.WaitForSearch());
        std::this_thread::sleep_for(300ms);
        run.Signal(signal);
        ExpectCleanExit(run);
        EXPECT_GT(StoredCount(run), 1000);
    }
}

// A session's end costs one save: the search stops at the count it has reached, the writer saves
// that count at once, and the close's save has nothing new to write. With every fsync held 2 s
// (a save makes two: the file's and its folder's), a second save would run past the 5 s bound
// and end the program with status 1.
TEST_F(ProgramTest, ASessionEndOnASlowDiskSavesOnceAndEndsWithinTheBound) {
    const test_support::TTemporaryDirectory scratch("pyramona-fsyncs-");
    const fs::path fsyncs = scratch.Path() / "fsyncs";
    const char* asan = std::getenv("ASAN_OPTIONS");
    TProgramRun run(Executable(), "[Progress]\nCount=1000\n", {}, nullptr,
                    {"LD_PRELOAD=" + std::string(std::getenv("PYRAMONA_SLOW_FSYNC")),
                     "PYRAMONA_FSYNC_HELD_MS=2000", "PYRAMONA_FSYNC_LOG=" + fsyncs.string(),
                     // The library comes before the sanitizer's, which then accepts it.
                     (asan ? "ASAN_OPTIONS=" + std::string(asan) + ":" : "ASAN_OPTIONS=") +
                         "verify_asan_link_order=0"});
    PressStart(MainWindow(run));
    ASSERT_TRUE(run.WaitForSearch());
    std::this_thread::sleep_for(300ms);
    run.Signal(SIGTERM);
    ExpectCleanExit(run);
    EXPECT_GT(StoredCount(run), 1000);
    EXPECT_EQ(test_support::ReadBytes(fsyncs), "fsync\nfsync\n") << run.ErrorOutput();
}

// A session's end often comes as two signals close together: TERM then HUP from systemd, HUP
// twice from a closed terminal. The second must not end the program before it has saved. "+1000"
// is read as 1000 but saved as "1000", which shows that the save was made.
TEST_F(ProgramTest, TwoSignalsCloseTogetherStillLetTheProgramSave) {
    const struct {
        int first;
        int second;
    } pairs[] = {{SIGTERM, SIGHUP}, {SIGINT, SIGTERM}, {SIGHUP, SIGHUP}};
    for (const auto& pair : pairs) {
        for (const int apart : {0, 1, 3, 10}) {
            SCOPED_TRACE(std::string(strsignal(pair.first)) + " then " + strsignal(pair.second) +
                         " " + std::to_string(apart) + " ms later");
            TProgramRun run(Executable(), "[Progress]\nCount=+1000\n");
            MainWindow(run);
            run.Signal(pair.first);
            std::this_thread::sleep_for(std::chrono::milliseconds(apart));
            run.Signal(pair.second);
            ExpectCleanExit(run);
            EXPECT_EQ(run.StoredText(), "[Progress]\nCount=1000\n");
        }
    }
}

// At a session's end nobody may be there to answer a box: a failed save is reported on standard
// error, and the program ends at once. One that waited for someone would be ended by its own 5 s
// bound, with status 1.
TEST_F(ProgramTest, AtASessionEndAFailedSaveGoesToStandardErrorWithoutABox) {
    TProgramRun run(Executable(), "[Progress]\nCount=7\n");
    MainWindow(run);
    std::filesystem::remove(run.WorkIni());
    std::filesystem::create_directory(run.WorkIni());
    run.Signal(SIGTERM);
    ExpectCleanExit(run);
    EXPECT_NE(run.ErrorOutput().find("pyramona: Unable to write to " + run.WorkIni().string()),
              std::string::npos)
        << run.ErrorOutput();
}

// Started through nohup, the program keeps running through a hang-up, as nohup asks.
TEST_F(ProgramTest, AHangUpIgnoredAtTheStartStaysIgnored) {
    std::optional<TProgramRun> run;
    {
        struct sigaction ignore {};
        struct sigaction before {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGHUP, &ignore, &before);
        run.emplace(Executable(), "[Progress]\nCount=+1000\n");
        ::sigaction(SIGHUP, &before, nullptr);
    }
    MainWindow(*run);
    run->Signal(SIGHUP);
    EXPECT_FALSE(run->WaitForExit(1s)) << "a hang-up ended it";
    run->Signal(SIGTERM);
    ExpectCleanExit(*run);
    EXPECT_EQ(run->StoredText(), "[Progress]\nCount=1000\n");
}

TEST_F(ProgramTest, ASolutionIsShownCentredAndASignalStillEndsTheProgram) {
    TProgramRun run(Executable(), "[Progress]\nCount=1\n");
    const TWindowInfo window = MainWindow(run);
    PressStart(window);
    const auto windows = FX.WaitForWindows(run.Pid(), "Pyramona", 2);
    ASSERT_TRUE(windows) << "the success message did not appear";
    const TWindowInfo& box = windows->at(windows->front().id == window.id ? 1 : 0);
    EXPECT_NEAR(box.x + box.width / 2, FX.ScreenWidth() / 2, 2);
    EXPECT_NEAR(box.y + box.height / 2, FX.ScreenHeight() / 2, 2);

    run.Signal(SIGTERM);
    ExpectCleanExit(run);
    EXPECT_EQ(StoredCount(run), 1);
}

TEST_F(ProgramTest, AnInvalidStoredCountIsReportedBeforeTheWindowOpens) {
    TProgramRun run(Executable(), "[Progress]\nCount=12abc\n");
    const auto box = FX.WaitForWindows(run.Pid(), "Pyramona", 1);
    ASSERT_TRUE(box) << "the error box did not appear";
    EXPECT_NE(box->front().width, 250) << "the error box comes before the main window";
    FX.RequestClose(box->front().id);

    FX.RequestClose(MainWindow(run).id);
    ExpectCleanExit(run);
    EXPECT_EQ(run.StoredText(), "[Progress]\nCount=0\n");
}

// A start that fails says in one line what failed, ends with status 1 (no core dump) and leaves
// work.ini alone: no display reached, or else the platform Qt tried and Qt's own reason.
TEST_F(ProgramTest, AFailedStartSaysWhatFailed) {
    const std::string cannot = "pyramona: cannot open a window: ";
    const struct {
        const char* what;
        std::vector<std::string> environment;
        std::string starts;
        const char* holds;
    } cases[] = {
        {"no such platform",
         {"QT_QPA_PLATFORM=nonexistent"},
         cannot + "Qt's platform \"nonexistent\" did not start: ",
         "Could not find the Qt platform plugin \"nonexistent\""},
        {"no display at all",
         {"DISPLAY", "WAYLAND_DISPLAY"},
         cannot + "no display could be reached (WAYLAND_DISPLAY is not set, DISPLAY is not set)",
         ""},
        {"a display that refuses the connection",
         {"DISPLAY=:65000", "WAYLAND_DISPLAY"},
         cannot + "no display could be reached (WAYLAND_DISPLAY is not set, DISPLAY=:65000)",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stored = "[Progress]\nCount=77\n";
        TProgramRun run(Executable(), stored, {}, nullptr, c.environment);
        const std::optional<int> status = run.WaitForExit();
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
        const std::string error = run.ErrorOutput();
        EXPECT_TRUE(error.starts_with(c.starts)) << error;
        EXPECT_NE(error.find(c.holds), std::string::npos) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_EQ(run.StoredText(), stored);
    }
}

TEST_F(ProgramTest, ASignalWhileTheStartUpErrorBoxIsUpStillEndsTheProgram) {
    TProgramRun run(Executable(), "[Progress]\nCount=12abc\n");
    ASSERT_TRUE(FX.WaitForWindows(run.Pid(), "Pyramona", 1));
    run.Signal(SIGTERM);
    ExpectCleanExit(run);
    EXPECT_EQ(run.StoredText(), "[Progress]\nCount=0\n");
}

TEST_F(ProgramTest, WithoutAStoredCountTheFirstRunCreatesTheFile) {
    TProgramRun run(Executable(), std::nullopt);
    FX.RequestClose(MainWindow(run).id);
    ExpectCleanExit(run);
    EXPECT_EQ(run.StoredText(), "[Progress]\nCount=2\n");
}

// The X server goes away under the program (as at some logouts): the program still keeps the
// count it reached, in every state it can be in.
TEST_F(ProgramTest, WhenTheDisplayGoesAwayTheCountIsSaved) {
    enum class TState { BeforeTheStart, Searching, ShowingTheSolution };
    const struct {
        const char* what;
        TState state;
        const char* stored;  // written otherwise than a save writes it, to tell the two apart
        std::int64_t loaded;
    } cases[] = {
        {"before the start", TState::BeforeTheStart, "$1F4", 500},
        {"while searching", TState::Searching, "+1000", 1000},
        {"while the solution is shown", TState::ShowingTheSolution, "+1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TXServer server;
        ASSERT_FALSE(server.Display().empty()) << "no X server of the test's own";
        TProgramRun run(Executable(), "[Progress]\nCount=" + std::string(c.stored) + "\n",
                        server.Display());
        {
            const TX11Session x(server.Display());
            ASSERT_TRUE(x.Ok());
            const TWindowInfo window = MainWindow(x, run);
            if (c.state == TState::Searching) {
                PressStart(x, window);
                ASSERT_TRUE(run.WaitForSearch());
                std::this_thread::sleep_for(300ms);
            } else if (c.state == TState::ShowingTheSolution) {
                PressStart(x, window);
                ASSERT_TRUE(x.WaitForWindows(run.Pid(), "Pyramona", 2));
            }
        }
        server.Kill();
        ASSERT_TRUE(run.WaitForExit()) << "the program did not end with its display";
        if (c.state == TState::Searching) {
            EXPECT_GT(StoredCount(run), c.loaded);
        } else {
            EXPECT_EQ(run.StoredText(), "[Progress]\nCount=" + std::to_string(c.loaded) + "\n");
        }
    }
}

// Lost with its display, a save that fails can only say so on standard error.
TEST_F(ProgramTest, WhenTheDisplayGoesAwayAFailedSaveIsReportedOnStandardError) {
    test_support::TXServer server;
    ASSERT_FALSE(server.Display().empty());
    TProgramRun run(Executable(), "[Progress]\nCount=7\n", server.Display());
    {
        const TX11Session x(server.Display());
        MainWindow(x, run);
    }
    std::filesystem::remove(run.WorkIni());
    std::filesystem::create_directory(run.WorkIni());
    server.Kill();
    ASSERT_TRUE(run.WaitForExit());
    EXPECT_NE(run.ErrorOutput().find("Unable to write to " + run.WorkIni().string()),
              std::string::npos)
        << run.ErrorOutput();
}

TEST_F(ProgramTest, ASecondCopyFromTheSameFolderOnlyBringsTheFirstToTheFront) {
    // What copies before this one left in the claims' folder (a killed copy leaves its files).
    const auto ClaimFiles = [] {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(RuntimeFolder().value(), error)) {
            names.insert(entry.path().filename());
        }
        return names;
    };
    const std::set<std::string> claimsBefore = ClaimFiles();
    const std::string stored = "[Progress]\nCount=1000\n";
    TProgramRun first(Executable(), stored);
    const TWindowInfo window = MainWindow(first);
    PressStart(window);
    ASSERT_TRUE(first.WaitForSearch());
    const Window cover = FX.Cover(0, 0, FX.ScreenWidth(), FX.ScreenHeight());
    ASSERT_TRUE(FX.IsAbove(cover, window.id));

    // Its launcher's startup notification ends, although no window of its own maps.
    test_support::TStartupListener launcher;
    ::setenv("DESKTOP_STARTUP_ID", "second-launch_TIME2", 1);
    TProgramRun second(TProgramRun::TSameFolderAs{first});
    ::unsetenv("DESKTOP_STARTUP_ID");
    ExpectCleanExit(second);
    EXPECT_TRUE(test_support::WaitUntil([&] { return FX.IsAbove(window.id, cover); }, 5s))
        << "the first copy's window did not come to the front";
    EXPECT_EQ(launcher.WaitForMessages(1),
              std::vector<std::string>{"remove: ID=\"second-launch_TIME2\""});
    EXPECT_EQ(first.StoredText(), stored) << "the second copy must not touch the file";
    EXPECT_TRUE(first.SearchRunning());

    FX.RequestClose(window.id);
    ExpectCleanExit(first);
    EXPECT_GT(StoredCount(first), 1000);
    EXPECT_EQ(ClaimFiles(), claimsBefore) << "the claim's lock file and socket must go with it";
}

// Brought forward by a second start without an activation token (from a terminal) while another
// window has the focus, the window also asks for the user's attention, which a window manager
// that keeps the focus where it is (one that prevents focus stealing) shows in its task bar. The
// request is seen on its way to the window manager, whether or not one runs; Qt withdraws it
// once the window is active.
TEST_F(ProgramTest, BroughtForwardWithoutATokenTheWindowAlsoAsksForAttention) {
    TProgramRun first(Executable(), "[Progress]\nCount=1000\n");
    const TWindowInfo window = MainWindow(first);
    const Window cover = FX.Cover(0, 0, FX.ScreenWidth(), FX.ScreenHeight());
    FX.Focus(cover);
    test_support::TStateRequests requests;
    TProgramRun second(TProgramRun::TSameFolderAs{first});
    ExpectCleanExit(second);
    EXPECT_TRUE(test_support::WaitUntil([&] { return FX.IsAbove(window.id, cover); }, 5s));
    EXPECT_TRUE(requests.WaitForAdded(window.id, "_NET_WM_STATE_DEMANDS_ATTENTION"))
        << "the window did not ask for attention";
    FX.RequestClose(window.id);
    ExpectCleanExit(first);
}

// Each folder keeps its own count beside its program, whatever copy the user keeps elsewhere
// (as the package leaves one in the state folder).
TEST_F(ProgramTest, CopiesInTwoFoldersSearchSideBySide) {
    const std::filesystem::path own = StateFolder().value() / "work.ini";
    const std::string kept = "[Progress]\nCount=123456789\n";
    test_support::WriteBytes(MakeOwnFolder(own.parent_path()).value() / own.filename(), kept);
    // One after the other, as both windows open at the same place.
    TProgramRun one(Executable(), "[Progress]\nCount=1000\n");
    PressStart(MainWindow(one));
    ASSERT_TRUE(one.WaitForSearch());
    TProgramRun other(Executable(), "[Progress]\nCount=777\n");
    const TWindowInfo otherWindow = MainWindow(other);
    PressStart(otherWindow);
    EXPECT_TRUE(other.WaitForSearch());
    EXPECT_TRUE(one.SearchRunning());
    FX.RequestClose(otherWindow.id);
    ExpectCleanExit(other);
    EXPECT_GT(StoredCount(other), 777);
    EXPECT_LT(StoredCount(other), 123456789);
    EXPECT_EQ(test_support::ReadBytes(own), kept);
}

// A copy started while the running one closes (here while the close's failed save is shown in
// a box, whose event loop runs) gets no answer: it waits for the claim, and runs in the closing
// copy's place once that has ended. One whose running copy never answers says so.
TEST_F(ProgramTest, ACopyStartedWhileTheRunningOneClosesRunsOnceItHasEnded) {
    const std::string stored = "[Progress]\nCount=1000\n";
    TProgramRun first(Executable(), stored);
    const TWindowInfo window = MainWindow(first);
    std::filesystem::remove(first.WorkIni());
    std::filesystem::create_directory(first.WorkIni());  // no save can replace a folder
    FX.RequestClose(window.id);
    std::optional<TWindowInfo> box;
    ASSERT_TRUE(test_support::WaitUntil([&] {
        for (const TWindowInfo& shown : FX.Windows(first.Pid(), "Pyramona")) {
            if (shown.width != 250) {
                box = shown;
            }
        }
        return box.has_value();
    })) << "the close's error box did not appear";
    TProgramRun second(TProgramRun::TSameFolderAs{first});
    std::this_thread::sleep_for(3s);  // past the wait for an answer
    EXPECT_EQ(FX.Windows(second.Pid(), "Pyramona").size(), 0U) << "it runs beside the first";
    EXPECT_FALSE(second.WaitForExit(0ms)) << "it ended while the first still closes";
    std::filesystem::remove(first.WorkIni());
    test_support::WriteBytes(first.WorkIni(), stored);
    FX.RequestClose(box->id);
    ExpectCleanExit(first);
    FX.RequestClose(MainWindow(second).id);
    ExpectCleanExit(second);
    EXPECT_EQ(StoredCount(second), 1000);
}

// Stands in for a running copy that hangs: listens on that copy's socket, moved aside for the
// while, and takes a request without ever answering it. The copy keeps its claim.
class TUnansweringCopy {
  public:
    explicit TUnansweringCopy(fs::path socket) : FSocket(std::move(socket)) {
        fs::rename(FSocket, Aside());
        FListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, FSocket.c_str(), sizeof(address.sun_path) - 1);
        if (::bind(FListener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(FListener, 4) != 0) {
            ADD_FAILURE() << "cannot listen on " << FSocket << ": " << std::strerror(errno);
        }
    }
    ~TUnansweringCopy() {
        ::close(FListener);
        fs::remove(FSocket);
        fs::rename(Aside(), FSocket);
    }
    TUnansweringCopy(const TUnansweringCopy&) = delete;
    TUnansweringCopy& operator=(const TUnansweringCopy&) = delete;

    // The moment a request came, within `timeout`.
    std::optional<std::chrono::steady_clock::time_point> WaitForRequest(
        std::chrono::milliseconds timeout) const {
        pollfd pending{FListener, POLLIN, 0};
        if (::poll(&pending, 1, static_cast<int>(timeout.count())) != 1) {
            return std::nullopt;
        }
        return std::chrono::steady_clock::now();
    }

  private:
    fs::path Aside() const { return fs::path(FSocket).concat(".aside"); }

    const fs::path FSocket;
    int FListener = -1;
};

// The socket of the copy started last in this test's runtime folder: the newest there, as a
// copy that ended at its deadline, or was killed, may have left its own.
fs::path NewestCopysSocket() {
    fs::path newest;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(std::getenv("XDG_RUNTIME_DIR")) / "pyramona")) {
        if (entry.path().extension() == ".socket" &&
            (newest.empty() || entry.last_write_time() > fs::last_write_time(newest))) {
            newest = entry.path();
        }
    }
    EXPECT_FALSE(newest.empty()) << "no copy listens";
    return newest;
}

TEST_F(ProgramTest, ACopyWhoseRunningOneNeverAnswersSaysSo) {
    TProgramRun first(Executable(), "[Progress]\nCount=1000\n");
    MainWindow(first);
    first.Signal(SIGSTOP);
    std::optional<TUnansweringCopy> hung(std::in_place, NewestCopysSocket());
    test_support::TStartupListener launcher;
    ::setenv("DESKTOP_STARTUP_ID", "unanswered-launch_TIME4", 1);
    TProgramRun second(TProgramRun::TSameFolderAs{first});
    ::unsetenv("DESKTOP_STARTUP_ID");
    const auto asked = hung->WaitForRequest(20s);
    // It says why in a box, for a user who started it from a menu, and ends once that is read.
    std::optional<TWindowInfo> box;
    std::optional<std::chrono::steady_clock::time_point> shown;
    test_support::WaitUntil(
        [&] {
            const std::vector<TWindowInfo> windows = FX.Windows(second.Pid(), "Pyramona");
            if (!windows.empty()) {
                box = windows.front();
                shown = std::chrono::steady_clock::now();
            }
            return box.has_value();
        },
        40s);
    hung.reset();
    first.Signal(SIGCONT);
    ASSERT_TRUE(asked) << "the second copy asked nothing of the running one";
    ASSERT_TRUE(box) << "the second copy showed no box; it said: " << second.ErrorOutput();
    // The request goes unanswered for its 2 s, and the wait for the claim then has only what
    // is left of the same 10 s: a deadline started afresh for the claim would end 12 s after
    // the request. Timed from the request, so that a slow start counts for nothing; the bound
    // lies halfway between the two.
    EXPECT_LT(*shown - *asked, 11s) << "the request and the claim share one 10 s deadline";
    FX.RequestClose(box->id);
    const std::optional<int> status = second.WaitForExit(20s);
    ASSERT_TRUE(status) << "the second copy still runs once its box is closed";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
    EXPECT_NE(second.ErrorOutput().find("does not answer"), std::string::npos)
        << second.ErrorOutput();
    EXPECT_EQ(launcher.WaitForMessages(1),
              std::vector<std::string>{"remove: ID=\"unanswered-launch_TIME4\""});
}

TEST_F(ProgramTest, AKilledCopyDoesNotKeepTheNextFromStarting) {
    TProgramRun killed(Executable(), "[Progress]\nCount=1000\n");
    MainWindow(killed);
    killed.Signal(SIGKILL);
    ASSERT_TRUE(killed.WaitForExit());

    TProgramRun next(TProgramRun::TSameFolderAs{killed});
    FX.RequestClose(MainWindow(next).id);
    ExpectCleanExit(next);
    EXPECT_EQ(StoredCount(next), 1000);
}

// On an X server of its own, with no access control, so that another user's copy can show its
// window on it too.
class ProgramOwnDisplayTest : public ProgramTest {
  protected:
    void SetUp() override {
        ASSERT_FALSE(FServer.Display().empty()) << "no X server of the test's own";
        ASSERT_TRUE(FOwnX.Ok());
    }

    TWindowInfo MainWindow(const TProgramRun& run) { return ProgramTest::MainWindow(FOwnX, run); }
    // The resident memory of process `pid`, in KiB.
    static long ResidentKiB(pid_t pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string field;
        while (status >> field) {
            if (field == "VmRSS:") {
                long kib = 0;
                status >> kib;
                return kib;
            }
        }
        return -1;
    }

    test_support::TXServer FServer;
    const TX11Session FOwnX{FServer.Display()};
};

// On a display's second screen the launcher listens on that screen's root window, and hears
// the second copy end its startup notification there.
TEST_F(ProgramOwnDisplayTest, ASecondCopyEndsItsStartupNotificationOnItsOwnScreen) {
    const std::string screen = FServer.Display() + ".1";
    const TX11Session x(screen);
    ASSERT_TRUE(x.Ok());
    TProgramRun first(Executable(), "[Progress]\nCount=1000\n", screen);
    ProgramTest::MainWindow(x, first);
    test_support::TStartupListener launcher(screen);
    ::setenv("DESKTOP_STARTUP_ID", "second-screen_TIME3", 1);
    TProgramRun second(TProgramRun::TSameFolderAs{first});
    ::unsetenv("DESKTOP_STARTUP_ID");
    ExpectCleanExit(second);
    EXPECT_EQ(launcher.WaitForMessages(1),
              std::vector<std::string>{"remove: ID=\"second-screen_TIME3\""});
    first.Signal(SIGTERM);
    ExpectCleanExit(first);
}

// Killed as by a power cut or the out-of-memory killer, a search loses at most its last minute.
TEST_F(ProgramOwnDisplayTest, KilledAMinuteIntoTheSearchTheProgramHasKeptItsCount) {
    TProgramRun run(Executable(), "[Progress]\nCount=1000\n", FServer.Display());
    PressStart(FOwnX, MainWindow(run));
    ASSERT_TRUE(run.WaitForSearch());
    std::this_thread::sleep_for(63s);
    run.Signal(SIGKILL);
    ASSERT_TRUE(run.WaitForExit());
    EXPECT_GT(StoredCount(run), 1000);
}

// Two users who start the program from one folder each run their own copy, whichever started
// first: neither's claim on the search keeps the other's copy from running.
TEST_F(ProgramOwnDisplayTest, AnotherUsersCopyNeitherStopsThisOneNorIsStoppedByIt) {
    const test_support::TOtherUser other;
    if (!other.Ok()) {
        GTEST_SKIP() << "playing another user takes root and the user nobody";
    }
    for (const bool otherFirst : {false, true}) {
        SCOPED_TRACE(otherFirst ? "the other user first" : "the other user second");
        const TProgramRun first(Executable(), "[Progress]\nCount=1000\n", FServer.Display(),
                                otherFirst ? &other : nullptr);
        MainWindow(first);
        const TProgramRun second(TProgramRun::TSameFolderAs{first, otherFirst ? nullptr : &other});
        MainWindow(second);
        EXPECT_EQ(FOwnX.Windows(first.Pid(), "Pyramona").size(), 1U);
    }
}

// What another user can try against a running copy, through any socket of its own whose name
// anyone can list: it reaches none, and the copy keeps its window below, its memory and its
// claim on the search.
TEST_F(ProgramOwnDisplayTest, AnotherUserCannotReachTheRunningCopy) {
    const test_support::TOtherUser other;
    if (!other.Ok()) {
        GTEST_SKIP() << "playing another user takes root and the user nobody";
    }
    TProgramRun run(Executable(), "[Progress]\nCount=1000\n", FServer.Display());
    const TWindowInfo window = MainWindow(run);
    // As many open files as a desktop session allows.
    rlimit limit{};
    ::prlimit(run.Pid(), RLIMIT_NOFILE, nullptr, &limit);
    limit.rlim_cur = 1024;
    ASSERT_EQ(::prlimit(run.Pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
    const Window cover = FOwnX.Cover(0, 0, FOwnX.ScreenWidth(), FOwnX.ScreenHeight());
    ASSERT_TRUE(FOwnX.IsAbove(cover, window.id));
    const long residentBefore = ResidentKiB(run.Pid());

    using TConnect = test_support::TOtherUser::TConnect;
    EXPECT_EQ(other.TryOnEverySocket(run.Pid(),
                                     [](const TConnect& connect) {
                                         const int fd = connect();
                                         [[maybe_unused]] const ssize_t written =
                                             ::write(fd, "front\n", 6);
                                         ::close(fd);
                                     }),
              0)
        << "raising";
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(FOwnX.IsAbove(cover, window.id)) << "another user raised the window";

    EXPECT_EQ(other.TryOnEverySocket(
                  run.Pid(),
                  [](const TConnect& connect) {
                      const int fd = connect();
                      const timeval bound{3, 0};
                      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
                      const std::string chunk(1 << 20, 'x');
                      for (int mib = 0; mib < 64 && ::write(fd, chunk.data(), chunk.size()) > 0;
                           ++mib) {
                      }
                      ::close(fd);
                  }),
              0)
        << "flooding";
    EXPECT_LT(ResidentKiB(run.Pid()) - residentBefore, 16 * 1024) << "the flood was kept";

    EXPECT_EQ(other.TryOnEverySocket(run.Pid(),
                                     [&](const TConnect& connect) {
                                         std::vector<int> held;
                                         for (int i = 0; i < 1100; ++i) {
                                             held.push_back(connect());
                                         }
                                         // While they are held, a second copy of the user's own
                                         // must still find the first.
                                         std::this_thread::sleep_for(1s);
                                         for (const int fd : held) {
                                             ::close(fd);
                                         }
                                     }),
              0)
        << "holding many connections";
    TProgramRun second(TProgramRun::TSameFolderAs{run});
    ExpectCleanExit(second);
    EXPECT_TRUE(run.SearchRunning() || !run.WaitForExit(100ms)) << "the first copy ended";
}

}  // namespace
}  // namespace pyramona
