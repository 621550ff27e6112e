#include "SingleInstance.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace pyramona {
namespace {

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

constexpr wchar_t kSid[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

// Windows' file names ignore case: one progress file, however spelt, is one claim; two files
// (two folders of one drive among them), or two users, are two.
TEST(InstanceName, OneFileInAnyCaseIsOneNameAndTwoFilesOrUsersAreTwo) {
    const std::wstring name = InstanceName(kSid, L"C:\\Program Files\\Pyramona\\work.ini");
    const struct {
        std::wstring sid;
        std::wstring file;
        bool same;
    } cases[] = {
        {kSid, L"c:\\program files\\pyramona\\work.ini", true},
        {kSid, L"C:\\PROGRAM FILES\\PYRAMONA\\WORK.INI", true},
        {kSid, L"C:\\Program Files\\Pyramona2\\work.ini", false},
        {kSid, L"C:\\Pyramona\\work.ini", false},
        {kSid, L"D:\\Program Files\\Pyramona\\work.ini", false},
        {kSid, L"C:\\Program Files\\Pyramona\\", false},
        {L"S-1-5-21-1004336348-1177238915-682003330-1002", L"C:\\Program Files\\Pyramona\\work.ini",
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InstanceName(c.sid, c.file) == name, c.same)
            << Narrow(c.sid) << " " << Narrow(c.file) << ": "
            << Narrow(InstanceName(c.sid, c.file));
    }
}

// Letters beyond ASCII fold too, as in a folder named in Czech.
TEST(InstanceName, FoldsLettersBeyondAscii) {
    EXPECT_EQ(InstanceName(kSid, L"C:\\\u0158E\u0160EN\u00CD\\"),
              InstanceName(kSid, L"C:\\\u0159e\u0161en\u00ED\\"));
}

// The session's own namespace, the user's SID, and 16 hex digits of the folder's hash.
TEST(InstanceName, IsLocalWithTheSidAndAHexHash) {
    const std::wstring name = InstanceName(kSid, L"C:\\Pyramona\\");
    const std::wstring prefix = std::wstring(L"Local\\Pyramona-") + kSid + L"-";
    ASSERT_EQ(name.substr(0, prefix.size()), prefix) << Narrow(name);
    const std::wstring hash = name.substr(prefix.size());
    EXPECT_EQ(hash.size(), 16u) << Narrow(name);
    for (const wchar_t digit : hash) {
        EXPECT_TRUE(std::iswxdigit(digit) && !std::iswupper(digit)) << Narrow(name);
    }
}

}  // namespace
}  // namespace pyramona
