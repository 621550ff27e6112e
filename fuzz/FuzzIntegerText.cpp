// Any text reads exactly as a plain reference reader, written from the rule alone, reads it:
// the same value, or the conversion error where the reference finds no integer. Every value
// read writes back to text that reads the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "Errors.h"
#include "IntegerText.h"

namespace {

__extension__ using UInt128 = unsigned __int128;

int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 99;
}

// Leading spaces, an optional sign, "$", "x", "X", "0x" or "0X" for hexadecimal, at least one
// digit and nothing after the digits. Decimal within the signed 64-bit range, hexadecimal
// within 64 bits as a two's-complement pattern, and "-" negating either.
std::optional<std::int64_t> ReferenceRead(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    const UInt128 limit =
        base == 16 ? UInt128(UINT64_MAX) : UInt128(INT64_MAX) + (negative ? 1 : 0);
    UInt128 magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= base) {
            return std::nullopt;
        }
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    const auto pattern = static_cast<std::uint64_t>(magnitude);
    return static_cast<std::int64_t>(negative ? 0 - pattern : pattern);
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int64_t> expected = ReferenceRead(text);
    try {
        const std::int64_t value = pyramona::StrToInt64(text);
        Check(expected == value);
        Check(pyramona::StrToInt64(pyramona::Int64ToStr(value)) == value);
    } catch (const pyramona::EConvertError&) {
        Check(!expected);
    }
    return 0;
}
