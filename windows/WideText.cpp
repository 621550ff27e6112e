/*
 * Converts message bytes to UTF-16 in two passes, one to measure and one to fill.
 */
#include "WideText.h"

#include <windows.h>

#include "MessageText.h"

namespace pyramona {

// MessageText gives well-formed UTF-8, which converts whole.
std::wstring WideFromUtf8(std::string_view bytes) {
    const std::string utf8 = MessageText(bytes);
    const int size = static_cast<int>(utf8.size());
    // The explicit length leaves out a terminator: "é" is 2 bytes and gives 1 unit.
    const int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), wide);
    return text;
}

}  // namespace pyramona
