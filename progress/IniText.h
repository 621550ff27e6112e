#pragma once
// Reading and editing one value in the bytes of an INI file, without touching anything else.
//
// The bytes are read as Windows' profile functions read them (IniEncoding.h): after a UTF-8 or
// UTF-16 mark as text of that encoding, which an edit keeps, mark included. Sections, keys and
// values are given and returned in UTF-8.
//
// Lines end in LF, CRLF or a lone CR. A line whose first non-blank character is "[" starts a
// section, named up to the line's first "]" or, without one, up to the line's end; a line whose
// first non-blank character is ";" is a comment; a line "key=value" holds a key, and a line
// without "=" is a key without a value. Section and key names match regardless of ASCII letter
// case, and blanks (spaces, tabs, vertical tabs, form feeds and ^Z) around names and values do
// not count. ";" or "#" after the start of a line is ordinary text.

#include <optional>
#include <string>
#include <string_view>

namespace pyramona {

// The value of the first `key` in the first section named `section`, with the blanks around
// it and one outermost pair of matching double or single quotes removed; nothing when that
// section or that key in it is missing.
std::optional<std::string> FindIniValue(std::string_view bytes, std::string_view section,
                                        std::string_view key);

// The line break of the lines added to a file that has none yet, a new one above all: CRLF on
// Windows, as its own profile functions write a file, LF elsewhere.
#ifdef _WIN32
inline constexpr std::string_view kNewIniLineBreak = "\r\n";
#else
inline constexpr std::string_view kNewIniLineBreak = "\n";
#endif

// `bytes` with `key` in the first section named `section` set to `value`: an existing value is
// replaced where it stands; a missing key goes after the last key of the section, a missing
// section at the end (before an odd last byte of UTF-16). Every other byte or UTF-16 unit stays as
// it was; added lines end the way the first line ends (`newLineBreak` when none does). `value`
// must hold no line break.
std::string WithIniValue(std::string_view bytes, std::string_view section, std::string_view key,
                         std::string_view value, std::string_view newLineBreak = kNewIniLineBreak);

}  // namespace pyramona
