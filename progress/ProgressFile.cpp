#include "ProgressFile.h"

#include <system_error>

#include "IniFile.h"
#include "IntegerText.h"

namespace pyramona {
namespace {

constexpr std::string_view kSection = "Progress";
constexpr std::string_view kKey = "Count";
constexpr std::string_view kDefaultCount = "2";

}  // namespace

std::filesystem::path ProgressFilePath() {
    // The link names the executable even after it was moved or replaced ("… (deleted)"):
    // only its directory part is used.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe");
    return executable.parent_path() / "work.ini";
}

std::int64_t LoadCount() {
    return LoadCount(ProgressFilePath());
}

std::int64_t LoadCount(const std::filesystem::path& file) {
    const TIniFile ini(file);
    return StrToInt64(ini.ReadString(kSection, kKey, kDefaultCount));
}

void SaveCount(std::int64_t count) {
    SaveCount(ProgressFilePath(), count);
}

void SaveCount(const std::filesystem::path& file, std::int64_t count) {
    TIniFile ini(file);
    ini.WriteString(kSection, kKey, Int64ToStr(count));
}

}  // namespace pyramona
