// The real program in a real X session, used as a person uses it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "IniText.h"
#include "IntegerText.h"
#include "ProgramRun.h"
#include "WaitUntil.h"
#include "X11Session.h"

namespace pyramona {
namespace {

using namespace std::chrono_literals;
using test_support::TProgramRun;
using test_support::TWindowInfo;
using test_support::TX11Session;

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(FX.Ok()) << "no X display to run the program on"; }

    static std::filesystem::path Executable() { return std::getenv("PYRAMONA_EXECUTABLE"); }

    // The main window of a run, once it is shown: its one window of the main window's size.
    TWindowInfo MainWindow(const TProgramRun& run) {
        TWindowInfo main{};
        const bool shown = test_support::WaitUntil([&] {
            for (const TWindowInfo& window : FX.Windows(run.Pid(), "Pyramona")) {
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
    void PressStart(const TWindowInfo& window) { FX.Click(window.id, 8 + 233 / 2, 48 + 25 / 2); }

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

}  // namespace
}  // namespace pyramona
