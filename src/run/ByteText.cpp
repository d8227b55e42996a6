/*
 * Renders raw bytes for reading, either as hexadecimal pairs or as text with escapes. EscapedText
 * walks the bytes once, gathers printable ones in run, and decodes that run whenever an escape or
 * the end is reached.
 */
#include "run/ByteText.h"

#include <cstdio>

#include "platform/codepage/Cp932.h"

namespace tarvik::run {

namespace {

std::string Escape(std::uint8_t byte) {
    if (byte == '\r') return "\\r";
    if (byte == '\n') return "\\n";
    if (byte == '\\') return "\\\\";
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    return hex;
}

bool IsControl(std::uint8_t byte) {
    // The backslash is escaped like a control byte, so a received backslash and "r" show as \\r
    // and differ from a carriage return, \r.
    return byte < 0x20 || byte == 0x7F || byte == '\\';
}

}  // namespace

std::string HexText(std::span<const std::uint8_t> bytes) {
    std::string text;
    char pair[4];
    for (const std::uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", byte);
        text += pair;
    }
    return text;
}

std::string EscapedText(std::span<const std::uint8_t> bytes) {
    std::string text;
    std::string run;  // printable bytes not yet decoded
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // For 0x83 0x5C the second byte is part of the character and must not be taken for a
        // backslash.
        const std::uint8_t byte = bytes[i];
        // A double-byte character keeps its second byte even when that is 0x5C.
        if (Cp932CharacterSize(bytes.subspan(i)) == 2) {
            run += static_cast<char>(byte);
            run += static_cast<char>(bytes[++i]);
        } else if (IsControl(byte)) {
            // The run goes out before the escape to keep the order: 41 0D 42 gives "A\rB".
            text += Cp932ToUtf8(run) + Escape(byte);
            run.clear();
        } else {
            run += static_cast<char>(byte);
        }
    }
    return text + Cp932ToUtf8(run);
}

}  // namespace tarvik::run
