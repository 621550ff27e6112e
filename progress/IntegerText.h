#pragma once
// Conversion between a count and its text.

#include <cstdint>
#include <string>
#include <string_view>

namespace pyramona {

// Reads an integer: leading spaces, an optional "+" or "-", then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X", and nothing after the digits.
// Decimal must lie in the signed 64-bit range; hexadecimal must fit in 64 bits and is taken
// as a two's-complement pattern ("$FFFFFFFFFFFFFFFF" is -1). A "-" negates the value
// (wrapping at 64 bits, so the lowest value stays itself).
// Throws EConvertError "'<text>' is not a valid integer value" for anything else.
std::int64_t StrToInt64(std::string_view text);

// Signed decimal: an optional "-", then digits, no leading zeros, no grouping.
// StrToInt64 reads it back to the same value.
std::string Int64ToStr(std::int64_t value);

}  // namespace pyramona
