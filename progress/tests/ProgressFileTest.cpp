/*
 * Runs loads and saves of the count against real files in a temporary folder, comparing the
 * returned number, the error text or the bytes left behind. gtest builds a new fixture for each
 * test, so FFile does not exist until the test writes or saves it. Within a test, later steps can
 * start from the file an earlier step left, so their order matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ProgressFileFixture.h"

namespace pyramona {
namespace {

TEST_F(ProgressFileTest, WithoutAStoredCountTheCountIsTwo) {
    EXPECT_EQ(LoadCount(FFile), 2);
    Write(FFile, "[Other]\nCount=9\n");
    EXPECT_EQ(LoadCount(FFile), 2);
    Write(FFile, "[Progress]\nOther=9\n");
    EXPECT_EQ(LoadCount(FFile), 2);
}

// A new file's lines end in CRLF on Windows, as its own profile functions write them, and in LF
// elsewhere; later saves keep them.
TEST_F(ProgressFileTest, ASaveCreatesTheFileAndReadsBack) {
#ifdef _WIN32
    const std::string lineBreak = "\r\n";
#else
    const std::string lineBreak = "\n";
#endif
    SaveCount(FFile, 123);
    EXPECT_EQ(Read(FFile), "[Progress]" + lineBreak + "Count=123" + lineBreak);
    for (const std::int64_t count : {-7, 0, 500}) {
        SaveCount(FFile, count);
        EXPECT_EQ(LoadCount(FFile), count);
    }
    // 500 is the loop's last count; the whole-file comparison also shows that repeated saves
    // replace the value instead of adding lines.
    EXPECT_EQ(Read(FFile), "[Progress]" + lineBreak + "Count=500" + lineBreak);
}

TEST_F(ProgressFileTest, AHexadecimalCountIsSavedBackAsDecimal) {
    Write(FFile, "[Progress]\nCount=$1F\n");
    SaveCount(FFile, LoadCount(FFile));
    EXPECT_EQ(Read(FFile), "[Progress]\nCount=31\n");
}

TEST_F(ProgressFileTest, InvalidStoredTextIsNamedInTheError) {
    ExpectConvertError("", "'' is not a valid integer value");
    ExpectConvertError("12abc", "'12abc' is not a valid integer value");
    // The surrounding quotes are dropped before conversion, so the message shows the text without
    // them.
    ExpectConvertError("\"12 abc\"", "'12 abc' is not a valid integer value");
    // This is 2^63, one above the largest signed 64-bit value.
    ExpectConvertError("9223372036854775808", "'9223372036854775808' is not a valid integer value");
}

TEST_F(ProgressFileTest, AValueLongerThanTheBufferIsCut) {
    // A value keeps 2047 characters: 2046 zeros and the "1" fit and "abc" is cut, leaving 1;
    // likewise "q" and the zeros fit and "tail" is lost.
    const std::string zeros(2046, '0');
    Write(FFile, "[Progress]\nCount=" + zeros + "1abc\n");
    EXPECT_EQ(LoadCount(FFile), 1);
    ExpectConvertError("q" + zeros + "tail", "'q" + zeros + "' is not a valid integer value");
}

TEST_F(ProgressFileTest, ASaveKeepsEveryOtherByteOfTheFile) {
    const std::string before =
        "; saved by hand\r\n[Window]\r\nLeft=232\r\n\r\n[progress]\r\n  count = \"41\" \r\n"
        "Other=x\r\n[Last]\r\nKey=1";
    const std::string after =
        "; saved by hand\r\n[Window]\r\nLeft=232\r\n\r\n[progress]\r\n  count = 42 \r\n"
        "Other=x\r\n[Last]\r\nKey=1";
    Write(FFile, before);
    SaveCount(FFile, 42);
    EXPECT_EQ(Read(FFile), after);
}

TEST_F(ProgressFileTest, AStoredValueEndsAtItsFirstNulByte) {
    // The explicit length of 23 carries the bytes past the NUL, where a plain literal would stop.
    Write(FFile, std::string("[Progress]\nCount=5\0abc\n", 23));
    EXPECT_EQ(LoadCount(FFile), 5);
    ExpectConvertError(std::string("x\0abc", 5), "'x' is not a valid integer value");
}

TEST_F(ProgressFileTest, AFailedSaveNamesTheFileAndChangesNothing) {
    ExpectWriteError(FDirectory / "missing" / "work.ini",
                     [&] { SaveCount(FDirectory / "missing" / "work.ini", 5); });
    Write(FDirectory / "plain", "not a directory");
    ExpectWriteError(FDirectory / "plain" / "work.ini",
                     [&] { SaveCount(FDirectory / "plain" / "work.ini", 5); });
    EXPECT_EQ(Read(FDirectory / "plain"), "not a directory");
    fs::create_directory(FFile);
    ExpectWriteError(FFile, [&] { SaveCount(FFile, 5); });
    // The two entries are "plain" and the folder at FFile, so neither "missing" nor a temporary
    // file was left.
    EXPECT_EQ(std::distance(fs::directory_iterator(FDirectory), {}), 2);
}

}  // namespace
}  // namespace pyramona
