/*
 * Builds the names of a save's temporary files and recognises them again. Both directions share
 * TemporaryPrefix, so what TemporaryBeside writes is what IsTemporaryOf looks for; a change to the
 * form has to be made in both. Only names are handled here, and no file is touched.
 */
#include "TemporaryNames.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>

#include "PathText.h"

namespace pyramona {
namespace {

std::string TemporaryPrefix(const std::filesystem::path& target) {
    return "." + PathText(target.filename()) + ".";
}

// Whether `digits` is a number as TemporaryBeside writes one: decimal digits, the first not 0.
bool IsWrittenNumber(std::string_view digits) {
    return !digits.empty() && digits.front() >= '1' && digits.front() <= '9' &&
           std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::filesystem::path TemporaryBeside(const std::filesystem::path& target,
                                      unsigned long processId) {
    static std::atomic<unsigned> serial{0};
    std::filesystem::path temporary = target;
    // The serial is raised before use, so the first is 1: IsWrittenNumber refuses a leading 0.
    temporary.replace_filename(PathFromText(TemporaryPrefix(target) + std::to_string(processId) +
                                            "." + std::to_string(++serial) + ".tmp"));
    return temporary;
}

bool IsTemporaryOf(const std::filesystem::path& name, const std::filesystem::path& target) {
    const std::string text = PathText(name);
    const std::string_view view = text;
    const std::string prefix = TemporaryPrefix(target);
    constexpr std::string_view suffix = ".tmp";
    // The length test keeps prefix and suffix from overlapping and the subtraction below from
    // wrapping. For work.ini, ".work.ini.812.3.tmp" leaves "812.3".
    if (view.size() <= prefix.size() + suffix.size() || !view.starts_with(prefix) ||
        !view.ends_with(suffix)) {
        return false;
    }
    const std::string_view numbers =
        view.substr(prefix.size(), view.size() - prefix.size() - suffix.size());
    // Splitting at the first dot suffices: in "812.3.4" the rest, "3.4", fails as a number.
    const std::size_t dot = numbers.find('.');
    return dot != std::string_view::npos && IsWrittenNumber(numbers.substr(0, dot)) &&
           IsWrittenNumber(numbers.substr(dot + 1));
}

}  // namespace pyramona
