#include "SessionEnd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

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

// The first end sets the one deadline, and the message names what ended: a lost display 4.5 s
// after a signal does not stretch the end to 9.5 s.
TEST(SessionEndDeathTest, TheFirstEndSetsTheOneDeadlineAndIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            ::alarm(60);
            QuitOnSessionEnd();
            std::raise(SIGTERM);
            ::usleep(4'500'000);
            EndWithinTheBound();
            for (;;) {
                ::pause();
            }
        },
        ::testing::ExitedWithCode(1), "the session ended and closing took too long");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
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

}  // namespace
}  // namespace pyramona
