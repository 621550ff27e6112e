#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "FSyncHeld.h"
#include "FileBytes.h"
#include "MessageBoxAnswer.h"
#include "ProgressFile.h"
#include "SessionEnd.h"
#include "SystemCalls.h"
#include "WaitUntil.h"
#include "uMain.h"

namespace pyramona {
namespace {

namespace fs = std::filesystem;
using test_support::TFSyncHeld;
using test_support::TMessageBoxAnswer;

// Each test starts with the "work.ini" it writes beside the test executable (in the user's own
// state folder, for a package's build), or none.
class MainFormTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::remove_all(ProgressFilePath().value()); }
    void TearDown() override {
        FForm.reset();
        fs::remove_all(ProgressFilePath().value());
    }

    static void Store(const std::string& bytes) {
        const fs::path file = ProgressFilePath().value();
        fs::create_directories(file.parent_path());
        test_support::WriteBytes(file, bytes);
    }
    static std::string Stored() { return test_support::ReadBytes(ProgressFilePath().value()); }
    void Open(std::chrono::milliseconds checkpointInterval = TProgressKeeper::kCheckpointInterval) {
        FForm = std::make_unique<TMainForm>(checkpointInterval);
        MainForm = FForm.get();
        FForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void Close() {
        FForm.reset();
        MainForm = nullptr;
    }
    // The search gives way to every other program, so on a busy machine a tick may find it
    // where the last one did: these waits allow for many ticks.
    static constexpr int kTicksWait = 30000;
    static bool WaitForLabel(const QString& text) {
        return QTest::qWaitFor([&] { return MainForm->L_Objem->text() == text; }, kTicksWait);
    }
    // Waits until the label shows a count above `count`.
    static bool WaitForCountAbove(qint64 count) {
        return QTest::qWaitFor(
            [&] {
                bool number = false;
                const qint64 shown = MainForm->L_Objem->text().toLongLong(&number);
                return number && shown > count;
            },
            kTicksWait);
    }

    std::unique_ptr<TMainForm> FForm;
};

TEST_F(MainFormTest, TheWindowIsLaidOutAsDesigned) {
    Open();
    EXPECT_EQ(FForm->windowTitle(), "Pyramona");
    EXPECT_EQ(FForm->pos(), QPoint(232, 190));
    EXPECT_EQ(FForm->size(), QSize(250, 75));
    EXPECT_EQ(FForm->minimumSize(), FForm->maximumSize()) << "the window must not be resizable";
    EXPECT_FALSE(FForm->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(FForm->windowFlags() & Qt::WindowMinimizeButtonHint);

    EXPECT_EQ(FForm->L_PopisObj->text(), "Testovaný objem:");
    EXPECT_EQ(FForm->L_PopisObj->pos(), QPoint(40, 16));
    EXPECT_EQ(FForm->L_Objem->text(), "0");
    EXPECT_EQ(FForm->L_Objem->pos(), QPoint(136, 16));
    EXPECT_EQ(FForm->Button->text(), "Spustit");
    EXPECT_EQ(FForm->Button->geometry(), QRect(8, 48, 233, 25));
    EXPECT_TRUE(FForm->Button->isEnabled());
    EXPECT_TRUE(FForm->Button->hasFocus());
    EXPECT_EQ(FForm->Timer->interval(), 2000);
    EXPECT_FALSE(FForm->Timer->isActive());

    // Every text is shown whole, and the caption stops before the count begins.
    EXPECT_LE(FForm->L_PopisObj->geometry().right(), FForm->L_Objem->x() - 4);
    EXPECT_EQ(FForm->L_PopisObj->width(),
              FForm->L_PopisObj->fontMetrics().horizontalAdvance(FForm->L_PopisObj->text()));
    EXPECT_LE(FForm->L_PopisObj->height(), 16);
}

// Whatever sans font stands in for the one the window is drawn with (the test runs once more
// with Liberation Sans hidden from fontconfig), the caption is shown whole and stops before the
// count begins.
TEST_F(MainFormTest, TheCaptionKeepsItsGapFromTheCountWhateverTheFont) {
    Open();
    const QLabel* const caption = FForm->L_PopisObj;
    const std::string font = caption->fontInfo().family().toStdString();
    // Qt sizes a label to its text's fractional width rounded up.
    EXPECT_NEAR(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()), 1)
        << font;
    EXPECT_LE(caption->geometry().right(), FForm->L_Objem->x() - 4) << font;
}

// The size of the last resize a widget got.
class TLastResize : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            FSize = static_cast<QResizeEvent*>(event)->size();
        }
        return false;
    }
    QSize FSize;
};

// A platform that keeps configuring one wrong size (a tiling window manager) is asked for the
// window's own size three times in a row, though each request comes back granted, and no more;
// the platform giving the size itself, or another screen, gives the tries back.
TEST_F(MainFormTest, TheWindowAsksForItsSizeAtMostThreeTimesInARow) {
    Open();
    QWindow* const window = FForm->windowHandle();
    TLastResize lastResize;
    FForm->installEventFilter(&lastResize);
    // Whether the window, configured at `size`, asked for its own: the request is made once the
    // configure is handled, on the next turn of the event loop.
    const auto configure = [&](QSize size) {
        lastResize.FSize = {};
        window->resize(size);
        EXPECT_TRUE(QTest::qWaitFor([&] { return lastResize.FSize == size; }, 5000))
            << size.width() << " × " << size.height() << " never came";
        QCoreApplication::processEvents();
        return FForm->size() == QSize(250, 75);
    };
    const auto expectThreeTries = [&](QSize wrongSize, const char* after) {
        for (int wrong = 1; wrong <= 4; ++wrong) {
            EXPECT_EQ(configure(wrongSize), wrong <= 3) << "wrong size " << wrong << " " << after;
        }
    };
    expectThreeTries({244, 42}, "at the start");
    EXPECT_TRUE(configure({250, 75}));
    expectThreeTries({244, 42}, "once the platform gave the size");
    emit window->screenChanged(window->screen());
    expectThreeTries({240, 40}, "on another screen");
}

// Every count is shown whole: up to 15 digits in the window as laid out, a longer one (the
// lowest count has 20 characters) in a window widened for it.
TEST_F(MainFormTest, EveryCountIsShownWhole) {
    for (const char* count : {"999999999999999", "9223372036854775807", "-9223372036854775808"}) {
        Store(std::string("[Progress]\nCount=") + count + "\n");
        Open();
        FForm->Timer->start();
        ASSERT_TRUE(WaitForLabel(count)) << count;
        EXPECT_NEAR(FForm->L_Objem->width(),
                    FForm->L_Objem->fontMetrics().horizontalAdvance(FForm->L_Objem->text()), 1)
            << count;
        EXPECT_LE(FForm->L_Objem->geometry().right() + 1, FForm->width() - 8) << count;
        EXPECT_EQ(FForm->Button->geometry(), QRect(8, 48, 233, 25)) << count;
        if (std::string(count).size() <= 15) {
            EXPECT_EQ(FForm->size(), QSize(250, 75)) << count;
        }
        Close();
    }
}

TEST_F(MainFormTest, TheLabelShowsZeroUntilTheFirstTickAndThenTheCount) {
    Store("[Progress]\nCount=500\n");
    Open();
    EXPECT_EQ(FForm->L_Objem->text(), "0");
    EXPECT_EQ(CalcThread->FCount, 500);
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    EXPECT_FALSE(FForm->Button->isEnabled());
    EXPECT_TRUE(FForm->Timer->isActive());
    EXPECT_EQ(FForm->L_Objem->text(), "0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return FForm->L_Objem->text() != "0"; }, 6000));
    const qint64 first = FForm->L_Objem->text().toLongLong();
    EXPECT_GE(first, 500);
    // Qt sizes a label to its text's fractional width rounded up, which may be a pixel more
    // than the whole-pixel advance.
    EXPECT_NEAR(FForm->L_Objem->width(),
                FForm->L_Objem->fontMetrics().horizontalAdvance(FForm->L_Objem->text()), 1)
        << "the count label fits its text";
    // Every tick refreshes it, not just the first.
    EXPECT_TRUE(WaitForCountAbove(first));
}

TEST_F(MainFormTest, TheButtonStartsTheSearchOnlyOnce) {
    Open();
    QSignalSpy clicks(FForm->Button, &QPushButton::clicked);
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    QTest::keyClick(FForm->Button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(FForm->Button->isEnabled());
}

TEST_F(MainFormTest, EnterAndSpacePressTheFocusedButton) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        Open();
        QSignalSpy clicks(FForm->Button, &QPushButton::clicked);
        QTest::keyClick(FForm->Button, key);
        EXPECT_EQ(clicks.count(), 1) << "key " << key;
        Close();
    }
}

TEST_F(MainFormTest, AssistiveTechnologySeesAWindowWithALabelledCount) {
    Open();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(FForm.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    QAccessibleInterface* count = QAccessible::queryAccessibleInterface(FForm->L_Objem);
    ASSERT_NE(count, nullptr);
    const auto labels = count->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), "Testovaný objem:");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(FForm->Button)->text(QAccessible::Name),
              "Spustit");
}

TEST_F(MainFormTest, ClosingWithoutStartingSavesTheLoadedCountAndKeepsTheFile) {
    Store("; mine\n[Other]\nA=1\n[Progress]\nCount=500\n");
    Open();
    Close();
    EXPECT_EQ(Stored(), "; mine\n[Other]\nA=1\n[Progress]\nCount=500\n");
}

TEST_F(MainFormTest, AFirstRunStartsAtTwoAndSavesWhereItGot) {
    Open();
    EXPECT_EQ(CalcThread->FCount, 2);
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    ASSERT_TRUE(WaitForCountAbove(2));
    const qint64 shown = FForm->L_Objem->text().toLongLong();
    Close();
    EXPECT_GE(LoadCount(), shown) << "the count reached is saved, not the one loaded";
}

TEST_F(MainFormTest, AnInvalidStoredCountIsReportedAndTheSearchStartsAtZero) {
    Store("[Progress]\nCount=12abc\n");
    TMessageBoxAnswer answer;
    Open();
    ASSERT_TRUE(answer.WaitFor(1));
    EXPECT_EQ(answer.Seen()[0].title, "Pyramona");
    EXPECT_EQ(answer.Seen()[0].text, "'12abc' is not a valid integer value.");
    EXPECT_EQ(answer.Seen()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_EQ(CalcThread->FCount, 0);
    Close();
    EXPECT_EQ(Stored(), "[Progress]\nCount=0\n");
}

TEST_F(MainFormTest, ASolutionIsAnnouncedWhileTheWorkerWaitsAndTheLabelKeepsIt) {
    Store("[Progress]\nCount=1\n");
    bool workerWaited = false;
    TMessageBoxAnswer answer([&] { workerWaited = !CalcThread->Finished(); });
    Open();
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    ASSERT_TRUE(answer.WaitFor(1));
    EXPECT_EQ(answer.Seen()[0].title, "Pyramona");
    EXPECT_EQ(answer.Seen()[0].text, "Máme řešení !!! :-)");
    EXPECT_EQ(answer.Seen()[0].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(answer.Seen()[0].ownedByTheWindow);
    EXPECT_GE(answer.Seen()[0].width,
              QFontMetrics(QApplication::font()).horizontalAdvance("Pyramona") + 100)
        << "the box leaves room for its whole title";
    EXPECT_TRUE(workerWaited);
    EXPECT_TRUE(QTest::qWaitFor([] { return CalcThread->Finished(); }));
    EXPECT_TRUE(WaitForLabel("1"));
    Close();
    EXPECT_EQ(LoadCount(), 1);
    EXPECT_EQ(answer.Seen().size(), 1U);
}

TEST_F(MainFormTest, AFailedSaveIsReportedAsTheWindowGoes) {
    Open();
    fs::create_directories(ProgressFilePath().value());
    TMessageBoxAnswer answer;
    Close();
    ASSERT_TRUE(answer.WaitFor(1));
    EXPECT_EQ(
        answer.Seen()[0].text,
        QString::fromStdString("Unable to write to " + ProgressFilePath().value().string() + "."));
    EXPECT_EQ(answer.Seen()[0].icon, QMessageBox::Critical);
}

TEST_F(MainFormTest, ClosingWhileASolutionWaitsToBeShownNeitherHangsNorShowsIt) {
    Store("[Progress]\nCount=1\n");
    Open();
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    Close();
    TMessageBoxAnswer answer;
    QTest::qWait(200);
    EXPECT_TRUE(answer.Seen().empty());
    EXPECT_EQ(LoadCount(), 1);
}

constexpr std::chrono::milliseconds kShortCheckpoints{50};

TEST_F(MainFormTest, WhileSearchingTheCountIsSavedWithoutAClose) {
    Store("[Progress]\nCount=500\n");
    Open(kShortCheckpoints);
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([] { return LoadCount() > 500; }, kTicksWait));
}

// "+1" is read as 1, but a save would write "1": the file shows whether anything was written.
TEST_F(MainFormTest, ACheckpointWritesNothingWhileTheFileHoldsTheCount) {
    Store("[Progress]\nCount=+1\n");
    TMessageBoxAnswer answer;
    Open(kShortCheckpoints);
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    ASSERT_TRUE(answer.WaitFor(1));
    QTest::qWait(10 * kShortCheckpoints.count());
    EXPECT_EQ(Stored(), "[Progress]\nCount=+1\n");
    Close();
    EXPECT_EQ(Stored(), "[Progress]\nCount=1\n");
}

TEST_F(MainFormTest, FailedCheckpointsAreShownOncePerRunOfFailures) {
    Store("[Progress]\nCount=500\n");
    Open(kShortCheckpoints);
    TMessageBoxAnswer answer;
    const fs::path file = ProgressFilePath().value();
    const QString failure = QString::fromStdString("Unable to write to " + file.string() + ".");
    fs::remove(file);
    fs::create_directory(file);  // no save can replace a folder
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    ASSERT_TRUE(answer.WaitFor(1));
    QTest::qWait(10 * kShortCheckpoints.count());
    EXPECT_EQ(answer.Seen().size(), 1U);

    fs::remove(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(file); }, kTicksWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Stored().empty(); }));
    // The file becomes a folder while the writer waits in a checkpoint's fsync, so that no
    // checkpoint can write the file between its removal and the folder's making. The layer
    // stays until the writer has gone with the window.
    TFSyncHeld disk;
    ASSERT_TRUE(QTest::qWaitFor([&] { return disk.Held() >= 1; }, kTicksWait));
    fs::remove(file);
    fs::create_directory(file);
    disk.Release();
    ASSERT_TRUE(answer.WaitFor(2)) << "a new run of failures is shown again";
    Close();
    ASSERT_TRUE(answer.WaitFor(3)) << "the close reports its own failure";
    for (const auto& seen : answer.Seen()) {
        EXPECT_EQ(seen.text, failure);
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
    }
}

// A checkpoint stuck on the disk neither holds up the window nor starts a second writer, and
// the close, which waits for it, saves the count reached then.
TEST_F(MainFormTest, ACheckpointStuckOnTheDiskLeavesTheWindowRefreshingAndTheCloseSavesTheLast) {
    Store("[Progress]\nCount=500\n");
    Open(kShortCheckpoints);
    TFSyncHeld disk;
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return disk.Held() == 1; }, kTicksWait));
    // The stuck checkpoint's count is at most this one.
    const qint64 reached = CalcThread->FCount;
    ASSERT_TRUE(WaitForCountAbove(reached)) << "the refresh goes on while the disk is stuck";
    const qint64 shown = FForm->L_Objem->text().toLongLong();
    EXPECT_EQ(disk.Held(), 1) << "no checkpoint is stacked on the stuck one";
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        disk.Release();
    });
    Close();
    release.join();
    EXPECT_GE(LoadCount(), shown);
}

// The save before a reconnect, with every fsync held up on the disk (10 s here), holds the
// window's thread no longer than its bound: Qt reconnects, or ends the process, once it
// returns. The bound checked lies halfway between the sound 0.2 s and the disk's 10 s. The
// checkpoint goes on on the writer's thread and lands once the disk lets it.
TEST_F(MainFormTest, TheSaveBeforeAReconnectWaitsForASlowDiskNoLongerThanItsBound) {
    Store("[Progress]\nCount=500\n");
    Open();
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return CalcThread->FCount > 500; }, kTicksWait));
    std::promise<void> returned;
    TFSyncHeld disk;
    std::thread slowDisk([&] {
        returned.get_future().wait_for(std::chrono::seconds(10));
        disk.Release();
    });
    const auto begin = std::chrono::steady_clock::now();
    TProgressKeeper::SaveBeforeReconnect();
    const auto held = std::chrono::steady_clock::now() - begin;
    returned.set_value();
    slowDisk.join();
    EXPECT_LT(held, std::chrono::milliseconds(5100));
    EXPECT_TRUE(QTest::qWaitFor([] { return LoadCount() > 500; }, kTicksWait));
    Close();  // the writer goes before the disk's layer does
}

// A session's end while the window's thread is stuck (a hung compositor, a call that never
// returns), long before the next checkpoint: the count reached at the signal is saved all the
// same, and the process ends within the bound.
TEST_F(MainFormTest, ASessionsEndWithTheWindowsThreadStuckSavesTheCountReached) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Store("[Progress]\nCount=500\n");
    EXPECT_EXIT(
        {
            ::alarm(60);
            QuitOnSessionEnd();
            Open();
            QTest::mouseClick(FForm->Button, Qt::LeftButton);
            test_support::WaitUntil([] { return CalcThread->FCount > 500; });
            std::raise(SIGTERM);
            for (;;) {
                ::pause();  // no event loop runs on this thread any more
            }
        },
        ::testing::ExitedWithCode(1), "the session ended and closing took too long");
    EXPECT_GT(LoadCount(), 500);
}

// Qt may end the process from a thread of its own while the window goes: that end's save runs
// in a keeper that still exists, once, and a later one finds no keeper to save.
TEST_F(MainFormTest, AnEndsSaveFromAnotherThreadWhileTheWindowGoesSavesOnce) {
    Store("[Progress]\nCount=500\n");
    Open(kShortCheckpoints);
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return LoadCount() > 500; }, kTicksWait));
    std::atomic<bool> started{false};
    std::thread qtsOwn([&] {
        started = true;
        for (int call = 0; call < 200; ++call) {
            TProgressKeeper::SaveAtAbnormalEnd();
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }));
    Close();
    qtsOwn.join();
    EXPECT_GT(LoadCount(), 500);
}

// Fails the first open of the progress file, as an unreadable file, a full descriptor table or
// a network file system's timeout would.
class TFirstOpenFails : public TSystemCalls {
  public:
    explicit TFirstOpenFails(int error) : FError(error) { UseSystemCalls(this); }
    ~TFirstOpenFails() override { UseSystemCalls(nullptr); }
    int Before(TSystemCall call) override {
        return call == TSystemCall::Open && !std::exchange(FFailed, true) ? FError : 0;
    }

  private:
    int FError;
    bool FFailed = false;
};

// A count that could not be read is never written over: neither by a checkpoint nor by the
// close, which reports that it could not save instead.
TEST_F(MainFormTest, AFileThatCouldNotBeReadIsReportedAndNeverWrittenOver) {
    const std::string stored = "[Progress]\nCount=987654321\n";
    Store(stored);
    const fs::path file = ProgressFilePath().value();
    TMessageBoxAnswer answer;
    {
        const TFirstOpenFails unreadable(EIO);
        Open(kShortCheckpoints);
        ASSERT_TRUE(answer.WaitFor(1));
    }
    EXPECT_EQ(answer.Seen()[0].text,
              QString::fromStdString("Unable to read " + file.string() + "."));
    EXPECT_EQ(answer.Seen()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(CalcThread->FCount, 0);
    // From 0 the search reaches 1, a solution, at once: a count a checkpoint would write.
    QTest::mouseClick(FForm->Button, Qt::LeftButton);
    ASSERT_TRUE(answer.WaitFor(2));
    QTest::qWait(10 * kShortCheckpoints.count());
    EXPECT_EQ(Stored(), stored);
    Close();
    ASSERT_TRUE(answer.WaitFor(3));
    EXPECT_EQ(answer.Seen()[2].text,
              QString::fromStdString("Unable to write to " + file.string() + "."));
    EXPECT_EQ(Stored(), stored);
}

}  // namespace
}  // namespace pyramona
