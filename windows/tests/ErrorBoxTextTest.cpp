#include "Dispatch.h"

#include <gtest/gtest.h>

#include <string>

namespace pyramona {
namespace {

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// A message gets a period after a last character that sorts after "." (letters, digits, "/"),
// and none after "." itself or one that sorts before it ("!", ")", a quote, a space).
TEST(ErrorBoxText, AppendsAPeriodOnlyAfterACharacterThatSortsAfterIt) {
    const struct {
        std::wstring message;
        std::wstring shown;
    } cases[] = {
        {L"Unable to write to C:\\Pyramona\\work.ini",
         L"Unable to write to C:\\Pyramona\\work.ini."},
        {L"'12x' is not a valid integer value", L"'12x' is not a valid integer value."},
        {L"Ends in a digit 7", L"Ends in a digit 7."},
        {L"Ends in a slash /", L"Ends in a slash /."},
        {L"Already ends.", L"Already ends."},
        {L"Exclaims!", L"Exclaims!"},
        {L"(in brackets)", L"(in brackets)"},
        {L"a comma,", L"a comma,"},
        {L"in quotes '", L"in quotes '"},
        {L"trailing space ", L"trailing space "},
        {L"\u0159e\u0161en\u00ED", L"\u0159e\u0161en\u00ED."},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << "message: " << Narrow(c.message);
    }
}

}  // namespace
}  // namespace pyramona
