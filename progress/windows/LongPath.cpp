#include "LongPath.h"

#include <windows.h>

#include <string_view>

namespace pyramona {
namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongSharePrefix = L"\\\\?\\UNC\\";

}  // namespace

std::wstring LongPath(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    if (text.starts_with(kLongPrefix)) {
        return text;
    }
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return text;
        }
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.starts_with(L"\\\\")) {
        return std::wstring(kLongSharePrefix) + full.substr(2);
    }
    return std::wstring(kLongPrefix) + full;
}

std::filesystem::path WithoutLongPrefix(const std::wstring& path) {
    if (path.starts_with(kLongSharePrefix)) {
        return L"\\\\" + path.substr(kLongSharePrefix.size());
    }
    if (path.starts_with(kLongPrefix)) {
        return path.substr(kLongPrefix.size());
    }
    return path;
}

}  // namespace pyramona
