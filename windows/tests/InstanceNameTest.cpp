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

// Windows' file names ignore case: one folder, however spelt, is one claim; two folders, or two
// users, are two.
TEST(InstanceName, OneFolderInAnyCaseIsOneNameAndTwoFoldersOrUsersAreTwo) {
    const std::wstring name = InstanceName(kSid, L"C:\\Program Files\\Pyramona\\");
    const struct {
        std::wstring sid;
        std::wstring folder;
        bool same;
    } cases[] = {
        {kSid, L"c:\\program files\\pyramona\\", true},
        {kSid, L"C:\\PROGRAM FILES\\PYRAMONA\\", true},
        {kSid, L"C:\\Program Files\\Pyramona2\\", false},
        {kSid, L"D:\\Program Files\\Pyramona\\", false},
        {kSid, L"C:\\Program Files\\Pyramona", false},
        {L"S-1-5-21-1004336348-1177238915-682003330-1002", L"C:\\Program Files\\Pyramona\\", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InstanceName(c.sid, c.folder) == name, c.same)
            << Narrow(c.sid) << " " << Narrow(c.folder) << ": "
            << Narrow(InstanceName(c.sid, c.folder));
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
