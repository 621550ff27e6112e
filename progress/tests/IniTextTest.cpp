/*
 * Two tables pin how a value is found in profile text and how one is replaced or added. Each row
 * holds a whole file's text and the exact result. Lookups go through one helper with the section
 * and key fixed. The replacing test compares the full output, then reads it back through the same
 * helper, so both functions must agree on where a value starts and ends.
 */
#include "IniText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pyramona {
namespace {

// An empty string means the key is there with nothing after "=", while nullopt means no such key
// was found; the rows rely on that difference.
std::optional<std::string> Count(std::string_view text) {
    return FindIniValue(text, "Progress", "Count");
}

// Only the first section with a matching name counts, so a key in a second [Progress] gives
// nullopt. Just one matching pair of quotes is dropped: ""5"" becomes "5".
TEST(FindIniValue, ReadsTheWayOldProfileFilesAreRead) {
    const struct {
        std::string text;
        std::optional<std::string> expected;
    } cases[] = {
        {"[Progress]\nCount=123\n", "123"},
        {"[progress]\ncount=5", "5"},
        {"  [ Progress ]  \r\n  Count  =  -7  \r\n", "-7"},
        {"[Progress]\rCount=8\r", "8"},
        {"[Progress]\nCount=\"5\"\n", "5"},
        {"[Progress]\nCount='5'\n", "5"},
        {"[Progress]\nCount=\"5'\n", "\"5'"},
        {"[Progress]\nCount=\"\"5\"\"\n", "\"5\""},
        {"[Progress]\nCount=\n", ""},
        {"[Progress]\nCount=5 ; five\n", "5 ; five"},
        {"[Progress]\n;Count=5\nCount=6\n", "6"},
        {"[Progress]\n  ; Count=5\n", std::nullopt},
        {"[Progress]\n#Count=5\nCount=6\n", "6"},
        {"[Progress]\nCount\nCount=6\n", "6"},
        {"[Progress]\nCount=1\nCount=2\n", "1"},
        {"[Progress]\nOther=1\n[Progress]\nCount=2\n", std::nullopt},
        {"[Other]\nCount=9\n[Progress]\nCount=3\n", "3"},
        {"Count=9\n[Progress]\n", std::nullopt},
        {"[Progress]\nCounter=4\n", std::nullopt},
        {"[Other]\nCount=4\n", std::nullopt},
        {"", std::nullopt},
        {"[Progress]\nCount=a=b\n", "a=b"},
        // The vertical tab is a blank too, before "[", around names and around values.
        {"\v[\vProgress\v]\n\vCount\v=\v500\v\n", "500"},
        {"[Progress]\n\vCount=500\n", "500"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Count(c.text), c.expected) << "text:\n" << c.text;
    }
}

// A missing key goes right after the section's last entry, before blank lines and comments that
// lead to the next section. Added lines take the text's own line ending, or "\n" where it has
// none.
TEST(WithIniValue, ChangesOnlyTheValueAndAddsWhatIsMissing) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", "[Progress]\nCount=42\n"},
        {"[Progress]\nCount=7\n", "[Progress]\nCount=42\n"},
        {"[Progress]\r\nCount = \"7\"  \r\n", "[Progress]\r\nCount = 42  \r\n"},
        {"[Progress]\nCount=\n", "[Progress]\nCount=42\n"},
        {"[Progress]\nOther=1\n\n; note\n[Next]\nA=1\n",
         "[Progress]\nOther=1\nCount=42\n\n; note\n[Next]\nA=1\n"},
        {"[Progress]\n[Next]\n", "[Progress]\nCount=42\n[Next]\n"},
        {"[Progress]", "[Progress]\nCount=42\n"},
        {"[Other]\r\nA=1", "[Other]\r\nA=1\r\n[Progress]\r\nCount=42\r\n"},
        {"[Other]\rA=1\r", "[Other]\rA=1\r[Progress]\rCount=42\r"},
        {"; only a comment", "; only a comment\n[Progress]\nCount=42\n"},
        {"[Progress]\n\vCount=7\v\n", "[Progress]\n\vCount=42\v\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithIniValue(c.text, "Progress", "Count", "42"), c.expected) << "text:\n"
                                                                               << c.text;
        EXPECT_EQ(Count(WithIniValue(c.text, "Progress", "Count", "42")), "42") << "text:\n"
                                                                                << c.text;
    }
}

}  // namespace
}  // namespace pyramona
