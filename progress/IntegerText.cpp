#include "IntegerText.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "Errors.h"

namespace pyramona {
namespace {

[[noreturn]] void ThrowNotAnInteger(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

// Where the digits start and in which base, after the sign.
struct TDigits {
    std::string_view digits;
    int base;
};

TDigits SplitRadixPrefix(std::string_view rest) {
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        return {rest.substr(1), 16};
    }
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        return {rest.substr(2), 16};
    }
    return {rest, 10};
}

}  // namespace

std::int64_t StrToInt64(std::string_view text) {
    std::string_view rest = text;
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    const bool negative = rest.starts_with('-');
    if (negative || rest.starts_with('+')) {
        rest.remove_prefix(1);
    }
    const auto [digits, base] = SplitRadixPrefix(rest);

    // from_chars takes no sign for an unsigned type, so the digits alone are read here.
    std::uint64_t magnitude = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, magnitude, base);
    if (digits.empty() || error != std::errc() || stop != end) {
        ThrowNotAnInteger(text);
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (base == 10 && magnitude > kMax + (negative ? 1 : 0)) {
        ThrowNotAnInteger(text);
    }
    // Unsigned negation wraps, and the conversion back to signed is two's complement (C++20).
    return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
}

std::string Int64ToStr(std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    return std::string(buffer, result.ptr);
}

}  // namespace pyramona
