// Setting the count in any text makes it read back, is idempotent, and changes no byte of the
// text outside the one value it replaces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "IniText.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The bytes of `before` that `after` does not share at its start or its end.
std::string_view ChangedPart(std::string_view before, std::string_view after) {
    const std::size_t limit = std::min(before.size(), after.size());
    std::size_t prefix = 0;
    while (prefix < limit && before[prefix] == after[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < limit - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    return before.substr(prefix, before.size() - prefix - suffix);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string written = pyramona::WithIniValue(text, "Progress", "Count", "12345");
    Check(pyramona::FindIniValue(written, "Progress", "Count") == "12345");
    Check(pyramona::WithIniValue(written, "Progress", "Count", "12345") == written);
    // Either lines were only added, or one value changed within its line.
    Check(ChangedPart(text, written).find_first_of("\r\n") == std::string_view::npos);
    return 0;
}
