/*
 * Turns the bytes of an INI file into UTF-8 text and back, so that searching and editing need to
 * know one encoding only. Decoding picks the encoding by the mark alone and returns it, with any
 * odd last byte, as a form beside the text; encoding needs that same form to rebuild the bytes.
 * Both directions carry a lone surrogate as three bytes, so even malformed UTF-16 survives the
 * round trip.
 */
#include "IniEncoding.h"

namespace pyramona {
namespace {

// No mark is the beginning of another, so the order in which they are tested does not matter.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

std::string_view MarkOf(TIniEncoding encoding) {
    switch (encoding) {
        case TIniEncoding::Utf8:
            return kUtf8Mark;
        case TIniEncoding::Utf16Le:
            return kUtf16LeMark;
        case TIniEncoding::Utf16Be:
            return kUtf16BeMark;
        case TIniEncoding::Unmarked:
            break;
    }
    // An empty mark lets EncodeIniText prepend the result whatever the form.
    return {};
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Appends `codePoint` (at most 0x10FFFF, a surrogate too) in its shortest UTF-8 form.
void AppendUtf8(std::string& text, char32_t codePoint) {
    const auto append = [&](char32_t byte) { text.push_back(static_cast<char>(byte)); };
    if (codePoint < 0x80) {
        append(codePoint);
    } else if (codePoint < 0x800) {
        append(0xC0 | codePoint >> 6);
        append(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // A lone surrogate lands here too: 0xD800 gives ED A0 80.
        append(0xE0 | codePoint >> 12);
        append(0x80 | (codePoint >> 6 & 0x3F));
        append(0x80 | (codePoint & 0x3F));
    } else {
        append(0xF0 | codePoint >> 18);
        append(0x80 | (codePoint >> 12 & 0x3F));
        append(0x80 | (codePoint >> 6 & 0x3F));
        append(0x80 | (codePoint & 0x3F));
    }
}

// The UTF-16 units of `bytes` (an even number of them) as UTF-8: a high surrogate followed by a
// low one makes one code point, any other surrogate stands for itself.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    // The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the other
    // half of the unit.
    const auto unitAt = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char32_t unit = unitAt(i);
        if (IsHighSurrogate(unit) && i + 2 < bytes.size() && IsLowSurrogate(unitAt(i + 2))) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
            i += 2;
        } else {
            AppendUtf8(text, unit);
        }
    }
    return text;
}

// The length is never 0, or the loop in Utf8ToUtf16 would not advance.
struct TSequence {
    char32_t codePoint;
    std::size_t length;
};

// The code point of the shortest-form UTF-8 sequence (surrogates allowed) at `text[begin]`;
// U+FFFD of length 1 when none begins there.
TSequence NextCodePoint(std::string_view text, std::size_t begin) {
    constexpr TSequence kReplacement{0xFFFD, 1};
    // The least code point that needs a sequence of each length, indexed by that length; anything
    // smaller is an overlong form, such as C0 80 for 0.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(begin);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC0 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF8 ? 4
                                             : 0;
    if (length == 1) {
        return {lead, 1};
    }
    if (length == 0 || text.size() - begin < length) {
        return kReplacement;
    }
    // Drops the length bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = begin + 1; i < begin + length; ++i) {
        if ((byteAt(i) & 0xC0) != 0x80) {
            // Only the lead byte is used up, so E2 41 becomes U+FFFD followed by "A".
            return kReplacement;
        }
        codePoint = codePoint << 6 | (byteAt(i) & 0x3F);
    }
    if (codePoint < kLeast[length] || codePoint > 0x10FFFF) {
        return kReplacement;
    }
    return {codePoint, length};
}

// The unit must fit in 16 bits; higher bits would be lost.
void AppendUtf16(std::string& bytes, char32_t unit, bool bigEndian) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
    std::string bytes;
    // Enough for any input: one byte yields at most one unit, and four bytes at most two.
    bytes.reserve(2 * text.size());
    for (std::size_t i = 0; i < text.size();) {
        const TSequence sequence = NextCodePoint(text, i);
        if (sequence.codePoint >= 0x10000) {
            // The reverse of the pairing in Utf16ToUtf8: 0x1F600 leaves 0xF600, whose upper bits
            // 0x3D and lower bits 0x200 give D83D DE00.
            AppendUtf16(bytes, 0xD800 + ((sequence.codePoint - 0x10000) >> 10), bigEndian);
            AppendUtf16(bytes, 0xDC00 + ((sequence.codePoint - 0x10000) & 0x3FF), bigEndian);
        } else {
            AppendUtf16(bytes, sequence.codePoint, bigEndian);
        }
        i += sequence.length;
    }
    return bytes;
}

}  // namespace

TIniDecoded DecodeIniText(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark)) {
        return {{TIniEncoding::Utf8, {}}, std::string(bytes.substr(kUtf8Mark.size()))};
    }
    for (const TIniEncoding encoding : {TIniEncoding::Utf16Le, TIniEncoding::Utf16Be}) {
        if (bytes.starts_with(MarkOf(encoding))) {
            // Rounds down to whole units: of 7 bytes, 2 are the mark, 4 the text and 1 the tail.
            const std::string_view units = bytes.substr(2, (bytes.size() - 2) & ~std::size_t{1});
            return {{encoding, std::string(bytes.substr(2 + units.size()))},
                    Utf16ToUtf8(units, encoding == TIniEncoding::Utf16Be)};
        }
    }
    // Unmarked bytes are not checked, so this text need not be valid UTF-8.
    return {{}, std::string(bytes)};
}

std::string EncodeIniText(std::string_view text, const TIniForm& form) {
    std::string bytes(MarkOf(form.encoding));
    if (form.encoding == TIniEncoding::Utf16Le || form.encoding == TIniEncoding::Utf16Be) {
        bytes.append(Utf8ToUtf16(text, form.encoding == TIniEncoding::Utf16Be));
    } else {
        // Copied unchecked, so bytes that are not valid UTF-8 come through unchanged here, unlike
        // in UTF-16.
        bytes.append(text);
    }
    return bytes.append(form.tail);
}

}  // namespace pyramona
