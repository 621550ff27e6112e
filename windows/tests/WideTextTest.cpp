#include "WideText.h"

#include <gtest/gtest.h>

#include <string>

namespace pyramona {
namespace {

// UTF-8 comes out as UTF-16, whatever the system's code page; every byte that is not part of a
// well-formed sequence comes out as \xNN, and the text around it as it is.
TEST(WideFromUtf8, ConvertsUtf8AndEscapesEveryOtherByte) {
    const struct {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"Unable to write to C:\\work.ini", L"Unable to write to C:\\work.ini"},
        {"M\xC3\xA1me \xC5\x99"
         "e\xC5\xA1"
         "en\xC3\xAD !!! :-)",
         L"M\u00E1me \u0159e\u0161en\u00ED !!! :-)"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {"a\xFF"
         "b",
         L"a\\xFFb"},
        {"\xC3", L"\\xC3"},                             // cut short at the end
        {"\xC3(", L"\\xC3("},                           // a missing continuation byte
        {"\xC0\x80", L"\\xC0\\x80"},                    // an overlong form
        {"\xED\xA0\x80", L"\\xED\\xA0\\x80"},           // a surrogate
        {"\xF4\x90\x80\x80", L"\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
        {"\x80\xC3\xA1\x80", L"\\x80\u00E1\\x80"},
        {"", L""},
    };
    for (const auto& c : cases) {
        std::string hex;
        for (const char byte : c.bytes) {
            hex += std::to_string(static_cast<unsigned char>(byte)) + " ";
        }
        EXPECT_EQ(WideFromUtf8(c.bytes), c.text) << "bytes: " << hex;
    }
}

}  // namespace
}  // namespace pyramona
