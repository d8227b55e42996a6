#pragma once

// The text encodings the log's text mode decodes and typed characters are
// sent in: CP932 (the program's own code page, the default), UTF-8 and EUC-JP.
// Text on our side is UTF-8; the bytes on the line are in the chosen encoding.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

enum class TextEncoding { Cp932, Utf8, EucJp };

inline constexpr std::array<TextEncoding, 3> kTextEncodings = {
    TextEncoding::Cp932, TextEncoding::Utf8, TextEncoding::EucJp};

// The short name kept in the settings file: "CP932", "UTF-8", "EUC-JP".
std::string_view TextEncodingKey(TextEncoding encoding);
// The encoding of a short name (ASCII case ignored), or nothing.
std::optional<TextEncoding> TextEncodingFromKey(std::string_view key);
// The name shown to the user, e.g. "CP932 (シフトJIS)".
std::string_view TextEncodingLabel(TextEncoding encoding);

// The bytes of a UTF-8 text in `encoding`, or nothing when the text holds a
// character the encoding has no code for, or is not valid UTF-8. Nothing is
// ever replaced by a look-alike or a '?'.
std::optional<std::string> EncodeText(TextEncoding encoding, std::string_view utf8);

// As EncodeText, but a text that cannot be encoded throws std::runtime_error
// whose message names the first character that cannot, e.g.
// "「€」(U+20AC) は CP932 (シフトJIS) で表せない文字です".
std::string EncodeTextOrThrow(TextEncoding encoding, std::string_view utf8);

// The UTF-8 text of bytes in `encoding`. A byte sequence that is no character
// (invalid, unassigned, or cut off at the end) becomes one U+FFFD, so every
// byte of the input shows up in the output.
std::string DecodeText(TextEncoding encoding, std::string_view bytes);

// The byte sequence at the start of some bytes, by the encoding's structure
// alone (whether a well-formed code is assigned is not looked at).
struct TextSequence {
    // The bytes of one well-formed sequence, or of the longest start of one
    // that an unfit byte or the end of the bytes cut short; at least 1.
    std::size_t length;
    // A whole sequence (a byte that no sequence may start is not).
    bool wellFormed;
    // False when the end of the bytes cut the sequence short: more bytes could
    // still make it a character.
    bool complete;
};
// `bytes` must not be empty.
TextSequence TextSequenceAt(TextEncoding encoding, std::string_view bytes);

// Decodes a stream of bytes handed over in pieces (chunks as they arrived): a
// character cut by the end of one piece is decoded with the next.
class TextStreamDecoder {
  public:
    explicit TextStreamDecoder(TextEncoding encoding) : encoding_(encoding) {}

    // The text of the bytes so far, less a character the next piece may complete.
    std::string Decode(std::string_view piece);
    // The text of what is still held back: a cut-off character is one U+FFFD.
    std::string Finish();

  private:
    TextEncoding encoding_;
    std::string pending_;
};

}  // namespace tarvik
