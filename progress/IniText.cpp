#include "IniText.h"

#include <algorithm>
#include <vector>

#include "IniEncoding.h"

namespace pyramona {
namespace {

// The blanks around names and values, as Windows' profile functions take them: C's spaces other
// than the line breaks, and ^Z, DOS's end of file.
constexpr std::string_view kBlanks = " \t\v\f\x1A";

// One line of the text: [begin, contentEnd) is its content, [contentEnd, end) its line break.
struct TLine {
    // Offsets into the whole text; each line's end is the next one's begin, so inserting at end
    // never splits a CRLF pair.
    std::size_t begin;
    std::size_t contentEnd;
    std::size_t end;
};

std::vector<TLine> SplitLines(std::string_view text) {
    std::vector<TLine> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        // Without a further break find_first_of gives npos, which min turns into the text's size,
        // so the last line may have an empty break.
        const std::size_t contentEnd = std::min(text.find_first_of("\r\n", begin), text.size());
        std::size_t end = contentEnd;
        if (end < text.size()) {
            // compare stops at the end of the text, so a CR as the very last byte counts as one.
            // "a\r\nb" gives {0, 1, 3} and {3, 4, 4}.
            end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        }
        lines.push_back({begin, contentEnd, end});
        begin = end;
    }
    return lines;
}

// [first, last) of `text` without the blanks at both ends, as offsets into `text`.
struct TSpan {
    std::size_t first;
    std::size_t last;
};

TSpan Trim(std::string_view text, std::size_t first, std::size_t last) {
    while (first < last && kBlanks.find(text[first]) != std::string_view::npos) {
        ++first;
    }
    while (last > first && kBlanks.find(text[last - 1]) != std::string_view::npos) {
        --last;
    }
    return {first, last};
}

bool SameName(std::string_view a, std::string_view b) {
    // Folds A to Z by hand, independent of the locale; other bytes, such as those of UTF-8
    // letters, must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, {}, lower, lower);
}

enum class TKind { Other, Section, Key };

// What one line holds, with the spans of its name and (for a key with "=") its value.
struct TParsedLine {
    TKind kind = TKind::Other;
    TSpan name{};
    std::optional<TSpan> value{};
};

TParsedLine Parse(std::string_view text, const TLine& line) {
    const TSpan content = Trim(text, line.begin, line.contentEnd);
    if (content.first == content.last || text[content.first] == ';') {
        return {};
    }
    const std::string_view body = text.substr(content.first, content.last - content.first);
    // A "[" starts a section, whose name ends at the line's first "]", or without one at the
    // line's end; what follows the "]" does not count. So Windows' own profile functions read
    // it, where Wine's end the name at the last "]" and take a "[" without one for a key.
    if (body.front() == '[') {
        const std::size_t close = std::min(body.find(']'), body.size());
        return {TKind::Section, Trim(text, content.first + 1, content.first + close), {}};
    }
    // A line without "=" is a key without a value.
    const std::size_t equals = body.find('=');
    if (equals == std::string_view::npos) {
        return {TKind::Key, Trim(text, content.first, content.last), std::nullopt};
    }
    return {TKind::Key, Trim(text, content.first, content.first + equals),
            Trim(text, content.first + equals + 1, content.last)};
}

std::string_view Slice(std::string_view text, TSpan span) {
    return text.substr(span.first, span.last - span.first);
}

// The first section named `section` (its header's line index), its first key named `key`
// (the end of its name, and its value when it has an "="), and the line after which a missing
// key would go.
struct TPlace {
    std::optional<std::size_t> header;
    std::optional<std::size_t> keyNameEnd;
    std::optional<TSpan> value;
    // Meaningful only once header is set; until then the 0 names no place.
    std::size_t lastKeyOrHeader = 0;
};

TPlace Locate(std::string_view text, const std::vector<TLine>& lines, std::string_view section,
              std::string_view key) {
    TPlace place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TParsedLine parsed = Parse(text, lines[i]);
        if (parsed.kind == TKind::Section) {
            if (place.header) {
                break;
            }
            if (SameName(Slice(text, parsed.name), section)) {
                place.header = i;
                place.lastKeyOrHeader = i;
            }
        } else if (parsed.kind == TKind::Key && place.header) {
            place.lastKeyOrHeader = i;
            if (SameName(Slice(text, parsed.name), key)) {
                place.keyNameEnd = parsed.name.last;
                place.value = parsed.value;
                break;
            }
        }
    }
    return place;
}

std::string_view Unquote(std::string_view value) {
    // The size test keeps a lone quote character from being taken as both ends of a pair. Blanks
    // were trimmed earlier, so those inside the quotes survive.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The first line's line break, or `newLineBreak` when no line has one.
std::string_view LineBreakOf(std::string_view text, const std::vector<TLine>& lines,
                             std::string_view newLineBreak) {
    for (const TLine& line : lines) {
        if (line.end > line.contentEnd) {
            return text.substr(line.contentEnd, line.end - line.contentEnd);
        }
    }
    return newLineBreak;
}

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
    const std::vector<TLine> lines = SplitLines(text);
    const TPlace place = Locate(text, lines, section, key);
    if (!place.value) {
        return std::nullopt;
    }
    return std::string(Unquote(Slice(text, *place.value)));
}

std::string WithValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value, std::string_view newLineBreak) {
    const std::vector<TLine> lines = SplitLines(text);
    const TPlace place = Locate(text, lines, section, key);
    const std::string_view lineBreak = LineBreakOf(text, lines, newLineBreak);
    std::string result;
    result.reserve(text.size() + section.size() + key.size() + value.size() + 8);

    if (place.value) {
        // A key with an empty value: the new one goes right after the "=".
        result.append(text.substr(0, place.value->first))
            .append(value)
            .append(text.substr(place.value->last));
        return result;
    }
    if (place.keyNameEnd) {
        // A key without "=" gets one, and the value, right after its name.
        result.append(text.substr(0, *place.keyNameEnd))
            .append("=")
            .append(value)
            .append(text.substr(*place.keyNameEnd));
        return result;
    }

    const std::string keyLine = std::string(key) + "=" + std::string(value);
    // The text up to `until`, ended with a line break if it lacks one, then `added`, then the rest.
    auto insertAfter = [&](std::size_t until, std::string_view added) {
        result.append(text.substr(0, until));
        if (until > 0 && text[until - 1] != '\n' && text[until - 1] != '\r') {
            result.append(lineBreak);
        }
        result.append(added).append(text.substr(until));
    };
    if (place.header) {
        insertAfter(lines[place.lastKeyOrHeader].end, keyLine + std::string(lineBreak));
    } else {
        insertAfter(text.size(), "[" + std::string(section) + "]" + std::string(lineBreak) +
                                     keyLine + std::string(lineBreak));
    }
    return result;
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view bytes, std::string_view section,
                                        std::string_view key) {
    return FindValue(DecodeIniText(bytes).text, section, key);
}

std::string WithIniValue(std::string_view bytes, std::string_view section, std::string_view key,
                         std::string_view value, std::string_view newLineBreak) {
    const TIniDecoded decoded = DecodeIniText(bytes);
    return EncodeIniText(WithValue(decoded.text, section, key, value, newLineBreak), decoded.form);
}

}  // namespace pyramona
