// Setting the count in any bytes, as they are and after each mark, makes it read back, is
// idempotent, keeps the mark, the encoding and an odd last byte, and changes nothing of the text
// outside the one value it replaces. Decoding the text of any bytes loses none of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "IniEncoding.h"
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

void CheckSettingTheCount(std::string_view bytes) {
    const pyramona::TIniDecoded before = pyramona::DecodeIniText(bytes);
    Check(pyramona::EncodeIniText(before.text, before.form) == bytes);
    const std::string written = pyramona::WithIniValue(bytes, "Progress", "Count", "12345");
    Check(pyramona::FindIniValue(written, "Progress", "Count") == "12345");
    Check(pyramona::WithIniValue(written, "Progress", "Count", "12345") == written);
    const pyramona::TIniDecoded after = pyramona::DecodeIniText(written);
    Check(after.form == before.form);
    // Either lines were only added, or one value changed within its line.
    Check(ChangedPart(before.text, after.text).find_first_of("\r\n") == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string_view mark : {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        CheckSettingTheCount(std::string(mark).append(bytes));
    }
    return 0;
}
