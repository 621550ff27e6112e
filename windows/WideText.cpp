#include "WideText.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>

namespace pyramona {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0 when there is
// none (a stray or missing continuation byte, an overlong form, a surrogate, or a code point
// beyond U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80;  // the range the second byte must lie in
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Appends well-formed UTF-8 to `text`.
void AppendUtf8(std::wstring& text, std::string_view utf8) {
    const int size = static_cast<int>(utf8.size());
    const int wide =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    const std::size_t at = text.size();
    text.resize(at + static_cast<std::size_t>(wide));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, text.data() + at, wide);
}

}  // namespace

std::wstring WideFromUtf8(std::string_view bytes) {
    std::wstring text;
    // Runs of well-formed sequences are converted whole; each other byte is escaped.
    std::size_t run = 0;
    while (run < bytes.size()) {
        const std::size_t length = Utf8SequenceLength(bytes.substr(run));
        if (length > 0) {
            run += length;
            continue;
        }
        AppendUtf8(text, bytes.substr(0, run));
        wchar_t escaped[5];
        std::swprintf(escaped, 5, L"\\x%02X", static_cast<unsigned char>(bytes[run]));
        text += escaped;
        bytes.remove_prefix(run + 1);
        run = 0;
    }
    AppendUtf8(text, bytes);
    return text;
}

}  // namespace pyramona
