#pragma once

// The conversions that the platform does, between UTF-8 and a code page
// (CP932, EUC-JP): iconv on Linux, the code-page functions on Windows. Their
// contracts are those of EncodeText and DecodeText.

#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage/TextEncoding.h"

namespace tarvik {

std::optional<std::string> EncodeInCodePage(TextEncoding encoding, std::string_view utf8);
std::string DecodeFromCodePage(TextEncoding encoding, std::string_view bytes);

}  // namespace tarvik
