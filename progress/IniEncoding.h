#pragma once
// The text of an INI file's bytes, as Windows' profile functions read them: after a UTF-8 mark
// (EF BB BF) UTF-8, after a UTF-16 mark (FF FE little-endian, FE FF big-endian) UTF-16 of that
// byte order, and bytes without a mark as they are.

#include <string>
#include <string_view>

namespace pyramona {

enum class TIniEncoding { Unmarked, Utf8, Utf16Le, Utf16Be };

// How the text lies in the bytes: the mark and encoding, and after UTF-16 text an odd last byte.
struct TIniForm {
    TIniEncoding encoding = TIniEncoding::Unmarked;
    std::string tail;
    bool operator==(const TIniForm&) const = default;
};

struct TIniDecoded {
    TIniForm form;
    std::string text;
};

// The text of `bytes`, UTF-8 without the mark; a lone surrogate becomes its three-byte form.
// Lossless: EncodeIniText(d.text, d.form) gives `bytes` back for any d = DecodeIniText(bytes).
TIniDecoded DecodeIniText(std::string_view bytes);

// `text` (UTF-8, lone surrogates in their three-byte form) as the bytes of `form`: its mark, the
// text in its encoding, its tail. In UTF-16, a byte that begins no UTF-8 sequence becomes U+FFFD.
std::string EncodeIniText(std::string_view text, const TIniForm& form);

}  // namespace pyramona
