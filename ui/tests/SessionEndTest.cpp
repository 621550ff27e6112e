#include "SessionEnd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace pyramona {
namespace {

// The first session signal asks the event loops to quit; any second one, of whichever of the
// three, ends the process at once by its own default action.
TEST(SessionEndDeathTest, ASecondSignalOfAnyKindEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int first;
        int second;
    } cases[] = {{SIGTERM, SIGHUP}, {SIGINT, SIGTERM}, {SIGHUP, SIGINT}, {SIGTERM, SIGTERM}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                QuitOnSessionEnd();
                std::raise(c.first);
                std::raise(c.second);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(c.second), "")
            << strsignal(c.first) << " then " << strsignal(c.second);
    }
}

TEST(SessionEndDeathTest, TheFirstSignalOnlyQuitsTheEventLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QuitOnSessionEnd();
            std::raise(SIGTERM);
            std::_Exit(QCoreApplication::exec() == 0 && SessionEnded() ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace pyramona
