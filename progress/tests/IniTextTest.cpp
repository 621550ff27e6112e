#include "IniText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pyramona {
namespace {

using namespace std::string_literals;

// An empty string means the key is there with nothing after "=", while nullopt means no such key
// was found; the rows rely on that difference.
std::optional<std::string> Count(std::string_view text) {
    return FindIniValue(text, "Progress", "Count");
}

// The marks a file may begin with, and how each lays out a UTF-16 unit.
enum class TOrder { Bytes, LittleEndian, BigEndian };
const struct {
    const char* name;
    std::string mark;
    TOrder order;
} kMarks[] = {
    {"UTF-8", "\xEF\xBB\xBF", TOrder::Bytes},
    {"UTF-16 LE", "\xFF\xFE", TOrder::LittleEndian},
    {"UTF-16 BE", "\xFE\xFF", TOrder::BigEndian},
};

// `units` as bytes in `order`: each unit as one byte (for ASCII in UTF-8), or as two.
std::string Laid(std::u16string_view units, TOrder order) {
    std::string bytes;
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        if (order == TOrder::Bytes) {
            bytes += low;
        } else {
            bytes += order == TOrder::BigEndian ? std::string{high, low} : std::string{low, high};
        }
    }
    return bytes;
}

TEST(IniText, FindsValuesTheWayOldProfileFilesAreRead) {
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
        // A line without "=" is a key without a value; the first key of the name counts.
        {"[Progress]\nCount\nCount=6\n", std::nullopt},
        {"[Progress]\nCount  \n", std::nullopt},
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
        // So are the form feed and ^Z.
        {"[\x1AProgress]\n\fCount\x1A=\f500\x1A\n", "500"},
        // A section's name ends at the line's first "]", and what follows it does not count;
        // without one, at the line's end.
        {"[Progress] x]\nCount=5\n", "5"},
        {"[Progress]]\nCount=5\n", "5"},
        {"[Progress]whoops]\nCount=5\n", "5"},
        {"[Progress][Other]]\nCount=5\n", "5"},
        {"[Other]Progress]\nCount=5\n", std::nullopt},
        {"[Progress]Count=5\n", std::nullopt},
        {"[Progress\nCount=5\n", "5"},
        {"[Progress   \r\nCount=5\r\n", "5"},
        {"[ Progress\t\nCount=5\n", "5"},
        {"[Progress=3\nCount=5\n", std::nullopt},
        {"[Progress]\nA=1\n[Progress=3\nCount=5\n", std::nullopt},
        {"[Other\nCount=4\n[Progress\nCount=5\n", "5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Count(c.text), c.expected) << "text:\n" << c.text;
    }
}

TEST(IniText, SetsOnlyTheValueAndAddsWhatIsMissing) {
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
        {"[Progress]\nCount  \nCount=7\n", "[Progress]\nCount=42  \nCount=7\n"},
        // A header without "]", or with text after its first "]", is the section's: its count
        // changes, and no second section is added.
        {"[Progress   \r\nCount=7\r\n", "[Progress   \r\nCount=42\r\n"},
        {"[Progress]whoops]\nCount=7\n", "[Progress]whoops]\nCount=42\n"},
        {"[Progress][Other]]\nCount=7\n", "[Progress][Other]]\nCount=42\n"},
        {"[Progress\nA=1\n", "[Progress\nA=1\nCount=42\n"},
        {"[Progress", "[Progress\nCount=42\n"},
        {"[Progress]\nA=1\n[Progress=3\nCount=7\n",
         "[Progress]\nA=1\nCount=42\n[Progress=3\nCount=7\n"},
        {"[Other]Progress]\nCount=7\n", "[Other]Progress]\nCount=7\n[Progress]\nCount=42\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithIniValue(c.text, "Progress", "Count", "42", "\n"), c.expected) << "text:\n"
                                                                                     << c.text;
        EXPECT_EQ(Count(WithIniValue(c.text, "Progress", "Count", "42", "\n")), "42") << "text:\n"
                                                                                      << c.text;
    }
}

// Lines added to a file without line breaks, a new one above all, end as `newLineBreak` says (by
// default as the system's own profile functions write them: see ProgressFileTest); a file with a
// line break keeps its own.
TEST(IniText, AddedLinesEndAsTheFileOrElseAsTheCallerSays) {
    const struct {
        std::string text;
        std::string newLineBreak;
        std::string expected;
    } cases[] = {
        {"", "\r\n", "[Progress]\r\nCount=42\r\n"},
        {"", "\n", "[Progress]\nCount=42\n"},
        {"[Progress]", "\r\n", "[Progress]\r\nCount=42\r\n"},
        {"; only a comment", "\r\n", "; only a comment\r\n[Progress]\r\nCount=42\r\n"},
        {"[Other]\nA=1", "\r\n", "[Other]\nA=1\n[Progress]\nCount=42\n"},
        {"[Other]\r\nA=1", "\n", "[Other]\r\nA=1\r\n[Progress]\r\nCount=42\r\n"},
        {"\xEF\xBB\xBF", "\r\n", "\xEF\xBB\xBF[Progress]\r\nCount=42\r\n"},
        {"\xFF\xFE", "\r\n",
         "\xFF\xFE" + Laid(u"[Progress]\r\nCount=42\r\n", TOrder::LittleEndian)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " with " +
                     testing::PrintToString(c.newLineBreak));
        EXPECT_EQ(WithIniValue(c.text, "Progress", "Count", "42", c.newLineBreak), c.expected);
    }
}

TEST(IniText, ReadsAndEditsMarkedFilesInTheirOwnEncodingKeepingTheirMark) {
    const struct {
        std::u16string text;
        std::optional<std::string> expected;
        std::u16string written;
    } cases[] = {
        // The first line is a section's header after the mark, and a save replaces its value.
        {u"[Progress]\r\nCount=500\r\n", "500", u"[Progress]\r\nCount=42\r\n"},
        {u"; A\r\n[Progress]\r\nCount = 5 \r\n[B]\r\nC=1", "5",
         u"; A\r\n[Progress]\r\nCount = 42 \r\n[B]\r\nC=1"},
        {u"[Progress]\r\nOther=1\r\n[B]\r\n", std::nullopt,
         u"[Progress]\r\nOther=1\r\nCount=42\r\n[B]\r\n"},
        {u"[Other]\r\nA=1", std::nullopt, u"[Other]\r\nA=1\r\n[Progress]\r\nCount=42\r\n"},
        {u"[Other]\nA=1\n", std::nullopt, u"[Other]\nA=1\n[Progress]\nCount=42\n"},
        {u"", std::nullopt, u"[Progress]\nCount=42\n"},
    };
    for (const auto& mark : kMarks) {
        for (const auto& c : cases) {
            const std::string text = mark.mark + Laid(c.text, mark.order);
            SCOPED_TRACE(mark.name + ": "s + testing::PrintToString(text));
            EXPECT_EQ(Count(text), c.expected);
            EXPECT_EQ(WithIniValue(text, "Progress", "Count", "42", "\n"),
                      mark.mark + Laid(c.written, mark.order));
        }
    }
}

// UTF-16 files: every unit the edit leaves, surrogates and odd last bytes included, stays as it
// was, and values are read and written as UTF-8.
TEST(IniText, KeepsEveryUtf16UnitTheEditLeavesAndReadsValuesAsUtf8) {
    const struct {
        std::u16string text;
        std::string tail;
        std::optional<std::string> expected;
        std::u16string written;
    } cases[] = {
        {u"; \xD83D\xDE00 \x017D\r\n[Progress]\r\nCount=\x017E\r\nN=\xD800\xD800\xDC00\r\n"s, "",
         "\xC5\xBE",
         u"; \xD83D\xDE00 \x017D\r\n[Progress]\r\nCount=42\r\nN=\xD800\xD800\xDC00\r\n"s},
        {u"[Progress]\nCount=\xD83D\xDE00\n\xDC00\xD800"s, "", "\xF0\x9F\x98\x80",
         u"[Progress]\nCount=42\n\xDC00\xD800"s},
        {u"[Progress]\nCount=\xD800\n\0\xFFFF\n"s, "\x0A", "\xED\xA0\x80",
         u"[Progress]\nCount=42\n\0\xFFFF\n"s},
        {u"[Progress]\nCount= \xDC00x\n"s, "\0"s, "\xED\xB0\x80x", u"[Progress]\nCount= 42\n"s},
        {u"[A]\r\nB=\xD800"s, "\x5B", std::nullopt,
         u"[A]\r\nB=\xD800\r\n[Progress]\r\nCount=42\r\n"s},
        {u""s, "\xFF", std::nullopt, u"[Progress]\nCount=42\n"s},
    };
    for (const auto& mark : kMarks) {
        if (mark.order == TOrder::Bytes) {
            continue;
        }
        for (const auto& c : cases) {
            const std::string text = mark.mark + Laid(c.text, mark.order) + c.tail;
            SCOPED_TRACE(mark.name + ": "s + testing::PrintToString(text));
            EXPECT_EQ(Count(text), c.expected);
            const std::string written = WithIniValue(text, "Progress", "Count", "42", "\n");
            EXPECT_EQ(written, mark.mark + Laid(c.written, mark.order) + c.tail);
            EXPECT_EQ(WithIniValue(written, "Progress", "Count", "42"), written);
        }
        // A value outside ASCII is written as UTF-16; a byte that begins no UTF-8 sequence as
        // U+FFFD.
        const std::string text = mark.mark + Laid(u"[Progress]\nCount=1\n", mark.order);
        EXPECT_EQ(WithIniValue(text, "Progress", "Count", "\xC5\xBE\xF0\x9F\x98\x80\xFF\xC0\xAF"),
                  mark.mark +
                      Laid(u"[Progress]\nCount=\x017E\xD83D\xDE00\xFFFD\xFFFD\xFFFD\n", mark.order))
            << mark.name;
    }
}

}  // namespace
}  // namespace pyramona
