/*
 * Checks how the UI turns failures into message boxes. Two table tests cover the text steps on
 * their own: decoding raw bytes into a message and closing it with a period. The last test throws
 * from a handler passed to Dispatch and reads the resulting box through TMessageBoxAnswer.
 */
#include "Dispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "MessageBoxAnswer.h"

namespace pyramona {
namespace {

// The comparison is by character code: "/" (0x2F) sorts after "." (0x2E) and gets a period, while
// "!", ")" and "-" sort before it and stay as they are. An empty message stays empty.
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

// The rejected sequences are well-formed in shape only: C0 AF is an overlong "/", ED A0 80 would
// be the surrogate U+D800, and F4 90 80 80 would be U+110000, one past the last code point.
TEST(MessageFromBytes, KeepsUtf8AndShowsEveryOtherByteAsItsHexCode) {
    const struct {
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"Unable to write to /home/caf\xC3\xA9/work.ini",
         "Unable to write to /home/caf\u00E9/work.ini"},
        {"Unable to write to /home/caf\xE9/work.ini", "Unable to write to /home/caf\\xE9/work.ini"},
        {"cut \xC3", "cut \\xC3"},
        {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
        {"beyond \xF4\x90\x80\x80", "beyond \\xF4\\x90\\x80\\x80"},
        {"M\xC3\xA1me \xF0\x9F\x99\x82", "M\u00E1me \U0001F642"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageFromBytes(c.bytes), QString::fromUtf8(c.expected)) << "bytes " << c.bytes;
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
