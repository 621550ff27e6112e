#pragma once
// A path as the text of a message, and back: UTF-8 on Windows, whose paths are UTF-16; the
// path's own bytes on POSIX, whatever they are.

#include <filesystem>
#include <string>
#include <string_view>

namespace pyramona {

inline std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

inline std::filesystem::path PathFromText(std::string_view text) {
    return std::u8string(text.begin(), text.end());
}

}  // namespace pyramona
