// Any text either reads as an integer that writes back to text reading the same value, or
// fails with the conversion error, never anything else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Errors.h"
#include "IntegerText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::int64_t value = pyramona::StrToInt64(text);
        if (pyramona::StrToInt64(pyramona::Int64ToStr(value)) != value) {
            std::abort();
        }
    } catch (const pyramona::EConvertError&) {
    }
    return 0;
}
