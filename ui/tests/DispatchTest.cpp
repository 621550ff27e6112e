#include "Dispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "MessageBoxAnswer.h"

namespace pyramona {
namespace {

TEST(ErrorBoxText, AppendsAPeriodWhenTheLastCharacterSortsAfterIt) {
    const struct {
        const char* message;
        const char* expected;
    } cases[] = {
        {"Unable to write to /x/work.ini", "Unable to write to /x/work.ini."},
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"ends in 5", "ends in 5."},
        {"ends in /", "ends in /."},
        {"done.", "done."},
        {"done!", "done!"},
        {"(done)", "(done)"},
        {"a-", "a-"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.expected))
            << "message '" << c.message << "'";
    }
}

TEST(Dispatch, AFailureEscapingAHandlerIsShownAndTheProgramGoesOn) {
    test_support::TMessageBoxAnswer answer;
    bool after = false;
    Dispatch([] { throw std::runtime_error("Something failed"); });
    after = true;
    ASSERT_TRUE(answer.WaitFor(1));
    EXPECT_TRUE(after);
    EXPECT_EQ(answer.Seen()[0].title, "Pyramona");
    EXPECT_EQ(answer.Seen()[0].text, "Something failed.");
    EXPECT_EQ(answer.Seen()[0].icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace pyramona
