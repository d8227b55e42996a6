// The text encodings through the Windows code-page functions.

#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/codepage/CodePageConversion.h"

namespace tarvik {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// EUC-JP is 20932: the code page 51932 of the documentation is not one the
// conversion functions take.
UINT CodePage(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Cp932:
            return 932;
        case TextEncoding::Utf8:
            break;
        case TextEncoding::EucJp:
            return 20932;
    }
    throw std::logic_error("no code page to convert for this text encoding");
}

// The UTF-16 text of bytes in a code page, or nothing when a byte sequence
// has no character.
std::optional<std::wstring> ToWide(UINT codePage, std::string_view bytes) {
    if (bytes.empty()) return std::wstring();
    const int size = static_cast<int>(bytes.size());
    const int wideSize =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (wideSize <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(),
                          wideSize);
    return wide;
}

// The bytes of a UTF-16 text in a code page, or nothing when a character
// has no code there (no best-fit look-alikes, no default character).
std::optional<std::string> FromWide(UINT codePage, const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const int outSize = ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0,
                                              nullptr, usedDefaultOut);
    if (outSize <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<std::size_t>(outSize), '\0');
    ::WideCharToMultiByte(codePage, flags, wide.data(), size, out.data(), outSize, nullptr,
                          nullptr);
    return out;
}

std::optional<std::string> Convert(UINT from, UINT to, std::string_view bytes) {
    const std::optional<std::wstring> wide = ToWide(from, bytes);
    if (!wide) return std::nullopt;
    return FromWide(to, *wide);
}

}  // namespace

std::optional<std::string> EncodeInCodePage(TextEncoding encoding, std::string_view utf8) {
    return Convert(CP_UTF8, CodePage(encoding), utf8);
}

// Whole text at once when it is valid, else sequence by sequence so that
// only the bad ones become U+FFFD.
std::string DecodeFromCodePage(TextEncoding encoding, std::string_view bytes) {
    const UINT codePage = CodePage(encoding);
    if (std::optional<std::string> whole = Convert(codePage, CP_UTF8, bytes)) return *whole;
    std::string out;
    while (!bytes.empty()) {
        const TextSequence sequence = TextSequenceAt(encoding, bytes);
        const std::optional<std::string> character =
            sequence.wellFormed ? Convert(codePage, CP_UTF8, bytes.substr(0, sequence.length))
                                : std::nullopt;
        out.append(character ? std::string_view(*character) : kReplacement);
        bytes.remove_prefix(sequence.length);
    }
    return out;
}

}  // namespace tarvik
