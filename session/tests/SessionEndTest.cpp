#include "SessionEnd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace pyramona {
namespace {

// Ends the death test's process with 3 when the first session signal has quit the event loop.
[[noreturn]] void ExitAfterTheEventLoop() {
    std::_Exit(QCoreApplication::exec() == 0 && SessionEnded() ? 3 : 4);
}

// A session's end often comes as two signals (TERM and HUP from systemd, HUP twice from a
// closed terminal): the second must not end the process before the first one's close.
TEST(SessionEndDeathTest, OnlyTheFirstSignalCountsAndNoneEndsTheProcessItself) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int first;
        int second;
    } cases[] = {{SIGTERM, SIGHUP}, {SIGINT, SIGTERM}, {SIGHUP, SIGHUP}, {SIGTERM, SIGTERM}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                QuitOnSessionEnd();
                std::raise(c.first);
                std::raise(c.second);
                ExitAfterTheEventLoop();
            },
            ::testing::ExitedWithCode(3), "")
            << strsignal(c.first) << " then " << strsignal(c.second);
    }
}

TEST(SessionEndDeathTest, ASignalIgnoredAtTheStartStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            QuitOnSessionEnd();
            std::raise(SIGHUP);
            std::raise(SIGPIPE);
            std::_Exit(SessionEnded() ? 4 : 3);
        },
        ::testing::ExitedWithCode(3), "");
}

// Whatever the close waits for after the first signal, the process ends in bounded time.
TEST(SessionEndDeathTest, AProcessStillRunningAfterTheFirstSignalEndsByItself) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(60);  // a bound, should nothing end the process sooner
            QuitOnSessionEnd();
            std::raise(SIGTERM);
            for (;;) {
                ::pause();
            }
        },
        ::testing::ExitedWithCode(1), "the session ended and closing took too long");
}

// The time the death test's child raised its first end, which it writes to a file in the
// test's own runtime folder (isolated.sh's): the same path in the child, which runs the test
// anew, and in the parent, which reads it once the child has ended.
std::filesystem::path RaisedAtFile() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return (runtime ? std::filesystem::path(runtime) : std::filesystem::temp_directory_path()) /
           "first-end-raised-at";
}

void NoteTheTimeOfTheFirstEnd() {
    std::ofstream(RaisedAtFile()) << std::chrono::steady_clock::now().time_since_epoch().count()
                                  << '\n';
}

std::chrono::steady_clock::duration SinceTheFirstEnd() {
    std::int64_t raisedAt = 0;
    std::ifstream(RaisedAtFile()) >> raisedAt;
    return std::chrono::steady_clock::now().time_since_epoch() -
           std::chrono::steady_clock::duration(raisedAt);
}

// The first end sets the one deadline, and the message names what ended: a lost display 4.5 s
// after a signal does not stretch the end to 9.5 s. Timed from the child's own signal, so that
// a busy machine's slow start of the child counts for nothing; the bound lies halfway between
// the sound 5 s and the 9.5 s of a deadline set afresh.
TEST(SessionEndDeathTest, TheFirstEndSetsTheOneDeadlineAndIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(60);
            QuitOnSessionEnd();
            NoteTheTimeOfTheFirstEnd();
            std::raise(SIGTERM);
            ::usleep(4'500'000);
            EndWithinTheBound();
            for (;;) {
                ::pause();
            }
        },
        ::testing::ExitedWithCode(1), "the session ended and closing took too long");
    EXPECT_LT(SinceTheFirstEnd(), std::chrono::milliseconds(7250));
    EXPECT_EXIT(
        {
            ::alarm(60);
            QuitOnSessionEnd();
            EndWithinTheBound();
            std::raise(SIGTERM);
            for (;;) {
                ::pause();
            }
        },
        ::testing::ExitedWithCode(1), "the display went away and closing took too long");
}

// A close whose save is held up ends at the bound, as a session's end does; once its save has
// returned, its box waits for the user past the bound, and a session signal then sets a
// deadline of its own, named for itself.
TEST(SessionEndDeathTest, ACloseEndsWithinTheBoundUntilItsSaveHasReturned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(60);
            QuitOnSessionEnd();
            CloseWithinTheBound();
            for (;;) {
                ::pause();
            }
        },
        ::testing::ExitedWithCode(1), "pyramona: closing took too long");
    EXPECT_EXIT(
        {
            ::alarm(60);
            QuitOnSessionEnd();
            CloseWithinTheBound();
            LiftTheBoundForTheUser();
            ::usleep(5'500'000);
            NoteTheTimeOfTheFirstEnd();
            std::raise(SIGTERM);
            for (;;) {
                ::pause();
            }
        },
        ::testing::ExitedWithCode(1), "the session ended and closing took too long");
    EXPECT_LT(SinceTheFirstEnd(), std::chrono::milliseconds(7250));
}

}  // namespace
}  // namespace pyramona
