// The INI layer held against Windows' own profile functions: for every file of a table, the text
// TIniFile reads for "Progress"/"Count" and the count LoadCount makes of it are what
// GetPrivateProfileStringW reads from the same file, and what StrToInt64 makes of that. Where the
// two differ on purpose, the difference is a row of its own, with what each side gives and why.
// These tests run under Wine, whose profile functions read some files otherwise than Windows'
// own: there ours reads as Windows does, and a row of its own gives both readings and the source
// of Windows' one.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Errors.h"
#include "FileBytes.h"
#include "IniFile.h"
#include "IntegerText.h"
#include "PathText.h"
#include "ProgressFile.h"
#include "TemporaryDirectory.h"

namespace pyramona {
namespace {

namespace fs = std::filesystem;

// What one side reads: the value's text (or the failure's message) and the count made of it (or
// the failure's message). A path in a message stands as "<file>".
struct TReading {
    std::string text;
    std::string count;
    bool operator==(const TReading&) const = default;
};

void PrintTo(const TReading& reading, std::ostream* out) {
    *out << "text \"" << reading.text << "\", count \"" << reading.count << "\"";
}

std::string WithFileNamed(std::string message, const fs::path& file) {
    const std::string path = PathText(file);
    if (const std::size_t at = message.find(path); at != std::string::npos) {
        message.replace(at, path.size(), "<file>");
    }
    return message;
}

std::string CountOrFailure(const std::string& text) {
    try {
        return Int64ToStr(StrToInt64(text));
    } catch (const EConvertError& error) {
        return error.what();
    }
}

TReading OursFor(const fs::path& file) {
    TReading reading;
    try {
        reading.text = TIniFile(file).ReadString("Progress", "Count", "2");
    } catch (const EIniFileError& error) {
        reading.text = WithFileNamed(error.what(), file);
    }
    try {
        reading.count = Int64ToStr(LoadCount(file));
    } catch (const std::runtime_error& error) {
        reading.count = WithFileNamed(error.what(), file);
    }
    return reading;
}

std::string Utf8Of(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    std::string bytes(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), static_cast<int>(bytes.size()),
                        nullptr, nullptr);
    return bytes;
}

// The profile function's reading, with the buffer of the progress file's reads.
TReading ProfileFor(const fs::path& file) {
    constexpr DWORD kBufferLength = 2048;
    std::wstring buffer(kBufferLength, L'\0');
    const DWORD length = GetPrivateProfileStringW(L"Progress", L"Count", L"2", buffer.data(),
                                                  kBufferLength, file.c_str());
    buffer.resize(length);
    const std::string text = Utf8Of(buffer);
    return {text, CountOrFailure(text)};
}

// The seeds of the fuzzers, in the source folder. A Unix path is reached under Wine through its
// drive Z:, which stands for the Unix root.
fs::path SeedsFolder() {
    const fs::path folder = fs::path(PYRAMONA_INI_SEEDS).make_preferred();
    return folder.has_root_name() ? folder : fs::path(L"Z:") / folder;
}

std::string Utf16Le(std::string_view ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes.append({c, '\0'});
    }
    return bytes;
}

std::string Utf16Be(std::string_view ascii) {
    std::string bytes = "\xFE\xFF";
    for (const char c : ascii) {
        bytes.append({'\0', c});
    }
    return bytes;
}

struct TRow {
    std::string name;
    std::string bytes;
};

std::vector<TRow> AgreeingRows() {
    const std::string value2047 = std::string(2046, '0') + "9";
    return {
        {"LF", "[Progress]\nCount=123\n"},
        {"CRLF", "[Progress]\r\nCount=123\r\n"},
        {"a lone CR", "[Progress]\rCount=123\r"},
        {"no line break at the end", "[Progress]\nCount=123"},
        {"blank lines and a CR before CRLF", "\n\r\n[Progress]\r\r\n\r\nCount=123\r\n"},
        {"UTF-8 mark", "\xEF\xBB\xBF[Progress]\r\nCount=500\r\n"},
        {"UTF-8 mark, Czech letters before",
         "\xEF\xBB\xBF;P\xC5\x99\xC3\xADli\xC5\xA1\n"
         "[Progress]\nCount=-7\n"},
        {"UTF-16 little-endian mark", Utf16Le("[Progress]\r\nCount=500\r\n")},
        {"UTF-16 big-endian mark", Utf16Be("[Progress]\nCount=500\n")},
        {"UTF-16 mark, LF", Utf16Le("[Other]\nA=1\n[Progress]\nCount=$1F")},
        {"blanks around the value", "[Progress]\nCount =   77   \n"},
        {"tabs around the name and the value", "[Progress]\n\tCount\t=\t77\t\n"},
        {"blanks before the section header", "  [Progress]  \nCount=5\n"},
        {"names in another letter case", "[PROGRESS]\ncOUNT=5\n"},
        {"the key in a second section of the same name",
         "[Progress]\nOther=1\n[Progress]\n"
         "Count=5\n"},
        {"the key in both sections of the same name",
         "[Progress]\nCount=5\n[progress]\n"
         "Count=6\n"},
        {"the key twice", "[Progress]\nCount=5\nCOUNT=6\n"},
        {"the key in another section", "[Other]\nCount=5\n[Progress]\nA=1\n"},
        {"the key before any section", "Count=5\n[Progress]\n"},
        {"the key commented out with ;", "[Progress]\n;Count=5\n"},
        {"the key commented out with #", "[Progress]\n#Count=5\n"},
        {"the key commented out after blanks", "[Progress]\n  ; Count=5\n"},
        {"comment lines around", "; first\n# second\n[Progress]\n; third\nCount=8\n#end\n"},
        {"a comment after the value", "[Progress]\nCount=8 ; eight\n"},
        {"a double-quoted value", "[Progress]\nCount=\"5\"\n"},
        {"a single-quoted value", "[Progress]\nCount='5'\n"},
        {"a quoted value with blanks inside", "[Progress]\nCount=\" 5 \"\n"},
        {"an unmatched quote", "[Progress]\nCount=\"5\n"},
        {"mixed quotes", "[Progress]\nCount=\"5'\n"},
        {"two quotes", "[Progress]\nCount=\"\"\n"},
        {"one quote", "[Progress]\nCount=\"\n"},
        {"a value of 2047 characters", "[Progress]\nCount=" + value2047 + "\n"},
        {"a value of 2048 characters, cut", "[Progress]\nCount=" + value2047 + "5\n"},
        {"a value of 5000 characters, cut", "[Progress]\nCount=" + std::string(5000, '1') + "\n"},
        {"an empty value", "[Progress]\nCount=\n"},
        {"an empty value at the end of the file", "[Progress]\nCount="},
        {"the key without =", "[Progress]\nCount\n"},
        {"an = in the value", "[Progress]\nCount==5\n"},
        {"a section header with trailing text", "[Progress] trailing\nCount=5\n"},
        {"a NUL in the value", std::string("[Progress]\nCount=5\0 6\n", 21)},
        {"a plus sign and hexadecimal", "[Progress]\nCount=+0x1f\n"},
        {"the lowest count", "[Progress]\nCount=-9223372036854775808\n"},
        {"beyond the highest count", "[Progress]\nCount=9223372036854775808\n"},
        {"letters after digits", "[Progress]\nCount=12abc\n"},
        {"an empty file", ""},
        {"blanks inside the brackets", "[ Progress ]\nCount=5\n"},
        {"a NUL in the key's name", std::string("[Progress]\nCo\0unt=5\nCount=6\n", 29)},
        {"a NUL in the section's name", std::string("[Pro\0gress]\nCount=5\n", 21)},
        {"a key of no name before", "[Progress]\n=3\nCount=5\n"},
        {"a comment without = before", "[Progress]\n;Count\nCount=5\n"},
        {"a lone [ before the key", "[\nCount=5\n"},
        {"[] before the key", "[]\nCount=5\n"},
        {"control characters after the value", "[Progress]\nCount=5\x1c\x1d\x1e\x1f\n"},
        {"a no-break space after the value", "\xEF\xBB\xBF[Progress]\nCount=5\xC2\xA0\n"},
        {"Unicode blanks after the value",
         "\xEF\xBB\xBF[Progress]\nCount=5\xC2\x85\xE2\x80\x80"
         "\xE2\x80\xA8\xEF\xBB\xBF\n"},
        {"an ideographic space before the value",
         "\xEF\xBB\xBF[Progress]\nCount=\xE3\x80\x80"
         "5\n"},
        {"a full-width digit", "\xEF\xBB\xBF[Progress]\nCount=\xEF\xBC\x95\n"},
        {"a quoted value of 2046 characters",
         "[Progress]\nCount=\"" + value2047.substr(1) + "\"\n"},
        {"a quoted value of 2048 characters, cut", "[Progress]\nCount=\"" + value2047 + "5\"\n"},
        {"a key after the header's ]", "[Progress]Count=5\n"},
        {"the key without = before the key", "[Progress]\nCount\nCount=5\n"},
        {"the key and blanks without = before the key", "[Progress]\nCount   \nCount=5\n"},
        {"^Z after the value", "[Progress]\nCount=5\x1A"},
        {"^Z before the value",
         "[Progress]\nCount=\x1A"
         "5\n"},
        {"^Z before the key",
         "[Progress]\n\x1A"
         "Count=5\n"},
        {"^Z in the brackets",
         "[\x1A"
         "Progress]\nCount=5\n"},
        {"a form feed after the value", "[Progress]\nCount=5\f\n"},
        {"a form feed before the value", "[Progress]\nCount=\f5\n"},
    };
}

TReading Count(const std::string& text) {
    return {text, text};
}

TReading NoInteger(const std::string& text) {
    return {text, "'" + text + "' is not a valid integer value"};
}

// A file on which the two sides differ, with what each reads and why. `bytes` is the file's
// contents, `seed` names a seed file instead, and neither a folder in the file's place.
struct TDifference {
    std::string name;
    std::optional<std::string> bytes;
    std::string seed;
    TReading ours;
    // Nothing where the profile function's reading is not the same from one run to the next.
    std::optional<TReading> profile;
    std::string why;
};

// Differences that are ours on purpose.
std::vector<TDifference> KeptDifferences() {
    const std::string noByte =
        "Windows reads bytes without a mark in its ANSI code page (1252 here); ours are given "
        "back as they are, as a save keeps them, and a count is ASCII either way";
    return {
        {"a folder in the file's place",
         std::nullopt,
         "",
         {"Unable to read <file>", "Unable to read <file>"},
         Count("2"),
         "a file that is there but cannot be read is reported, and never written over, instead "
         "of starting the count again at 2"},
        {"a byte of the ANSI code page after the value", "[Progress]\nCount=5\x85\n", "",
         NoInteger("5\x85"), NoInteger("5\xE2\x80\xA6"), noByte},
        {"seed 800e0e5df69dc9456fd5d8dd3a95110fc382adc9",
         {},
         "800e0e5df69dc9456fd5d8dd3a95110fc382adc9",
         NoInteger("\xFF \""),
         NoInteger("\xC3\xBF \""),
         noByte},
        {"seed a1f45ca847ad5075aee1d67b2015583a7bb237ef",
         {},
         "a1f45ca847ad5075aee1d67b2015583a7bb237ef",
         NoInteger("\xFF \""),
         NoInteger("\xC3\xBF \""),
         noByte},
        {"seed ce6df756e793dcd25fbc9837f56ac2a7da81e31b",
         {},
         "ce6df756e793dcd25fbc9837f56ac2a7da81e31b",
         NoInteger("\xFF=2"),
         NoInteger("\xC3\xBF=2"),
         noByte},
        {"an odd last byte after UTF-16", Utf16Le("[Progress]\r\nCount=5") + "7", "", Count("5"),
         std::nullopt,
         "the odd byte is no UTF-16 unit; Wine makes one of it and whatever byte lies beyond the "
         "file's end in its memory (\"57\", \"5\xE7\x90\xB7\")"},
        {"a quoted value of 2047 characters",
         "[Progress]\nCount=\"" + std::string(2046, '0') + "9\"\n",
         "",
         {std::string(2046, '0') + "9", "9"},
         TReading{std::string(2046, '0'), "0"},
         "Wine cuts the value to its buffer before it takes the quotes away, and then takes the "
         "last character for the closing quote; ours gives the whole quoted value"},
    };
}

// Files that Wine reads otherwise than Windows: `ours` is Windows' reading, which ours gives,
// and `profile` Wine's. Wine ends a section's name at its line's last "]", and takes a line "["
// without one for a key of the section before. Windows ends the name at the first "]", and without
// one at the line's end: tests of the profile functions run on Windows itself show it (the
// IniFileFormatReverseEngineering project's SquareBracket_Tests and Abuse_Tests, with the
// lines "[sec]whoops]", "[sec][sec2]]" and "[sectionname   " without "]"); Wine's own tests
// of these functions have no such line.
std::vector<TDifference> WineDifferences() {
    const std::string firstBracket = "Windows ends a section's name at the first \"]\"";
    const std::string noBracket =
        "Windows ends a section's name without \"]\" at the line's end; shown with blanks "
        "after the name, and read the same without them, as that loses no count";
    // A seed that holds no count for Wine.
    const auto seed = [](const std::string& name, const TReading& windows, const std::string& why) {
        return TDifference{"seed " + name, {}, name, windows, Count("2"), why};
    };
    return {
        {"a section header without ]", "[Progress\nCount=5\n", "", Count("5"), Count("2"),
         noBracket},
        {"a section header without ], blanks after the name", "[Progress   \r\nCount=5\r\n", "",
         Count("5"), Count("2"), noBracket},
        {"a header without ] inside the section", "[Progress]\nA=1\n[Progress=3\nCount=5\n", "",
         Count("2"), Count("5"), noBracket + ": the key lies in the section \"Progress=3\""},
        {"a ] in the header's trailing text", "[Progress] x]\nCount=5\n", "", Count("5"),
         Count("2"), firstBracket},
        {"]] ending the header", "[Progress]]\nCount=5\n", "", Count("5"), Count("2"),
         firstBracket},
        {"text and ] after the header's ]", "[Progress]whoops]\nCount=5\n", "", Count("5"),
         Count("2"), firstBracket},
        {"a second header after the header", "[Progress][Other]]\nCount=5\n", "", Count("5"),
         Count("2"), firstBracket},
        seed("header-without-bracket", Count("500"), noBracket),
        seed("header-first-bracket", Count("7"), firstBracket),
        seed("090e0211690481fde093be4d44153334a7fc9767",
             NoInteger("og\xEF\xEF\xEF\xEF\xEF\xFF\xFF\xFF\xFF\xFF\x05"
                       "4\xFF\xFF\x0C"),
             noBracket),
        seed("0ca10813344a4afaf1da9ff7868584de78825e74", NoInteger(""), noBracket),
        seed("2ef0c8108d0283e2c22b37d9beff3e06982c2851", NoInteger("-12;"), noBracket),
        seed("6b399a727488685c2b2ad91883ed9a3af5b6b010",
             NoInteger("\xF0\xFF"
                       "coxn \"2"),
             noBracket),
        seed("7bf96cf2de08d1a374422f48fc8d02fde8346acc", Count("1"), noBracket),
        seed("93bcf3d6d20b29643a16d36ce767c2401a098704", NoInteger("=1023"), noBracket),
        seed("9b57b8490ecb7cd32042f34949957e72e1a968f0", NoInteger("*g"), noBracket),
        seed("a39e88e7b96a21df6271f013680050f6fb372542", NoInteger(""), noBracket),
        seed("a71a2f73dfdb8afaf5e3901b68a3251d40a2da04", Count("12"), noBracket),
    };
}

class ProfileAgreementTest : public ::testing::Test {
  protected:
    // A file of its own for each row: Wine keeps the files it read cached by name and time.
    fs::path FileWith(const std::string& bytes) {
        const fs::path file = FTemporary.Path() / ("row" + std::to_string(++FRows) + ".ini");
        test_support::WriteBytes(file, bytes);
        return file;
    }

    // The file of a difference's row.
    fs::path FileOf(const TDifference& row) {
        if (!row.seed.empty()) {
            return FileWith(test_support::ReadBytes(SeedsFolder() / row.seed));
        }
        if (row.bytes) {
            return FileWith(*row.bytes);
        }
        const fs::path folder = FTemporary.Path() / "folder.ini";
        fs::create_directory(folder);
        return folder;
    }

    void ExpectTheDifferences(const std::vector<TDifference>& rows) {
        for (const TDifference& row : rows) {
            SCOPED_TRACE(row.name + ": " + row.why);
            const fs::path file = FileOf(row);
            EXPECT_EQ(OursFor(file), row.ours);
            if (row.profile) {
                EXPECT_EQ(ProfileFor(file), *row.profile);
            }
        }
    }

    const test_support::TTemporaryDirectory FTemporary{"pyramona-profile-"};
    int FRows = 0;
};

TEST_F(ProfileAgreementTest, EveryRowReadsAsTheProfileFunctionReadsIt) {
    for (const TRow& row : AgreeingRows()) {
        SCOPED_TRACE(row.name);
        const fs::path file = FileWith(row.bytes);
        EXPECT_EQ(OursFor(file), ProfileFor(file));
    }
}

TEST_F(ProfileAgreementTest, EveryFuzzSeedReadsAsTheProfileFunctionReadsIt) {
    std::vector<fs::path> seeds;
    for (const fs::directory_entry& entry : fs::directory_iterator(SeedsFolder())) {
        seeds.push_back(entry.path());
    }
    ASSERT_FALSE(seeds.empty()) << SeedsFolder();
    std::ranges::sort(seeds);
    std::set<std::string> differing;
    for (const auto& rows : {KeptDifferences(), WineDifferences()}) {
        for (const TDifference& row : rows) {
            differing.insert(row.seed);
        }
    }
    for (const fs::path& seed : seeds) {
        if (differing.contains(PathText(seed.filename()))) {
            continue;
        }
        SCOPED_TRACE("seed " + PathText(seed.filename()));
        EXPECT_EQ(OursFor(seed), ProfileFor(seed));
    }
}

TEST_F(ProfileAgreementTest, WhereOursDiffersOnPurposeEachSideReadsAsListed) {
    ExpectTheDifferences(KeptDifferences());
}

TEST_F(ProfileAgreementTest, WhereWineDiffersFromWindowsOursReadsAsWindows) {
    for (const TDifference& row : WineDifferences()) {
        EXPECT_NE(row.ours, row.profile) << row.name;
    }
    ExpectTheDifferences(WineDifferences());
}

TEST_F(ProfileAgreementTest, AMissingFileReadsAsTheProfileFunctionReadsIt) {
    const fs::path file = FTemporary.Path() / "missing.ini";
    EXPECT_EQ(OursFor(file), ProfileFor(file));
}

}  // namespace
}  // namespace pyramona
