#include <windows.h>

#include <string>

#include "platform/codepage/Cp932.h"

namespace tarvik {
namespace {

constexpr UINT kCp932 = 932;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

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

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
    return Convert(CP_UTF8, kCp932, utf8);
}

// Whole text at once when it is valid, else character by character so that
// only the bad characters become U+FFFD.
std::string Cp932ToUtf8(std::string_view bytes) {
    if (std::optional<std::string> whole = Convert(kCp932, CP_UTF8, bytes)) return *whole;
    std::string out;
    while (!bytes.empty()) {
        const std::size_t size = Cp932CharacterSize(bytes);
        const std::optional<std::string> character =
            Convert(kCp932, CP_UTF8, bytes.substr(0, size));
        out.append(character ? std::string_view(*character) : kReplacement);
        bytes.remove_prefix(size);
    }
    return out;
}

}  // namespace tarvik
