#include "sendtext/StoredText.h"

#include <stdexcept>

#include "platform/codepage/Cp932.h"

namespace tarvik {

std::string TypedSendText(TextEncoding encoding, std::string_view utf8) {
    return EncodeTextOrThrow(encoding, utf8);
}

std::string StoredTextOf(std::string_view utf8) {
    return EncodeTextOrThrow(TextEncoding::Cp932, utf8);
}

// Decoding and encoding CP932 again could change the bytes (CP932 has two
// codes for some characters), so CP932 keeps the stored bytes.
std::string StoredSendText(TextEncoding encoding, const std::string& stored) {
    if (encoding == TextEncoding::Cp932) return stored;
    const std::string text = Cp932ToUtf8(stored);
    // CP932 has no U+FFFD: here it stands for bytes that are no character.
    if (text.find("\xEF\xBF\xBD") != std::string::npos)
        throw std::runtime_error("記憶したテキストに CP932 の文字でないバイトがあります");
    return EncodeTextOrThrow(encoding, text);
}

}  // namespace tarvik
