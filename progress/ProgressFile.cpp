#include "ProgressFile.h"

#include <sys/auxv.h>

#include <climits>
#include <system_error>

#include "Errors.h"
#include "IniFile.h"
#include "IntegerText.h"
#include "SystemCalls.h"

namespace pyramona {
namespace {

constexpr std::string_view kSection = "Progress";
constexpr std::string_view kKey = "Count";
constexpr std::string_view kDefaultCount = "2";
constexpr std::string_view kFileName = "work.ini";

// What a message can name when the executable's directory is unknown: the file beside the
// name the program was started by, as the kernel kept it, or the bare file name.
std::filesystem::path GuessedProgressFilePath() {
    const auto* startedAs = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (startedAs == nullptr || *startedAs == '\0') {
        return kFileName;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(startedAs, error);
    return (error ? std::filesystem::path(startedAs) : absolute).parent_path() / kFileName;
}

}  // namespace

std::optional<std::filesystem::path> ProgressFilePath() {
    // The link names the executable even after it was moved or replaced ("… (deleted)"):
    // only its directory part is used.
    char executable[PATH_MAX];
    const ssize_t length = sys::ReadLink("/proc/self/exe", executable, sizeof executable);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof executable) {
        return std::nullopt;
    }
    return std::filesystem::path(std::string(executable, static_cast<std::size_t>(length)))
               .parent_path() /
           kFileName;
}

std::int64_t LoadCount() {
    const std::optional<std::filesystem::path> file = ProgressFilePath();
    if (!file) {
        throw EIniFileError("Unable to read " + GuessedProgressFilePath().string());
    }
    return LoadCount(*file);
}

std::int64_t LoadCount(const std::filesystem::path& file) {
    const TIniFile ini(file);
    return StrToInt64(ini.ReadString(kSection, kKey, kDefaultCount));
}

void SaveCount(std::int64_t count) {
    const std::optional<std::filesystem::path> file = ProgressFilePath();
    if (!file) {
        throw EIniFileError("Unable to write to " + GuessedProgressFilePath().string());
    }
    SaveCount(*file, count);
}

void SaveCount(const std::filesystem::path& file, std::int64_t count) {
    TIniFile ini(file);
    ini.WriteString(kSection, kKey, Int64ToStr(count));
}

}  // namespace pyramona
