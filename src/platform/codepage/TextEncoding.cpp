/*
 * Converts text between UTF-8 and three encodings and tells where each character's bytes end.
 * UTF-8 is checked here byte by byte, while the other two go to the platform's code-page
 * conversion. The sequence functions look at the start of a non-empty run and report a length,
 * whether the form is right, and whether the bytes sufficed to decide. TextStreamDecoder relies on
 * that last answer to hold back a cut character between Decode calls, until Finish flushes what is
 * left.
 */
#include "platform/codepage/TextEncoding.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "platform/codepage/CodePageConversion.h"
#include "platform/codepage/Cp932.h"

namespace tarvik {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

struct EncodingNames {
    TextEncoding encoding;
    std::string_view key;
    std::string_view label;
};

// Keys must be in upper case: TextEncodingFromKey raises only the letters of the key it is given
// before comparing.
constexpr std::array<EncodingNames, 3> kNames = {{
    {TextEncoding::Cp932, "CP932", "CP932 (シフトJIS)"},
    {TextEncoding::Utf8, "UTF-8", "UTF-8"},
    {TextEncoding::EucJp, "EUC-JP", "EUC-JP"},
}};

const EncodingNames& NamesOf(TextEncoding encoding) {
    for (const EncodingNames& names : kNames)
        if (names.encoding == encoding) return names;
    throw std::logic_error("unknown text encoding");
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool InRange(std::uint8_t b, std::uint8_t low, std::uint8_t high) {
    return b >= low && b <= high;
}

// A sequence of `needed` bytes whose byte i (from 1) must lie in ranges[i - 1]:
// as far as the bytes fit, cut short by the first that does not or by the end.
struct ByteRange {
    std::uint8_t low;
    std::uint8_t high;
};
// The caller has already judged the lead byte, so the count starts at 1. For UTF-8, E3 81 41 gives
// length 2, malformed but complete, and 41 is left to start the next sequence; E3 81 at the end
// gives length 2 and incomplete, as another byte could still finish it.
TextSequence Sequence(std::string_view bytes, std::size_t needed, const ByteRange* ranges) {
    std::size_t length = 1;
    for (; length < needed; ++length) {
        if (length == bytes.size()) return {length, false, false};
        const ByteRange range = ranges[length - 1];
        if (!InRange(static_cast<std::uint8_t>(bytes[length]), range.low, range.high))
            return {length, false, true};
    }
    return {length, true, true};
}

// Judges the form only: a pair that has no character assigned still counts as well-formed, and so
// does any single byte that is not a lead byte.
TextSequence Cp932SequenceAt(std::string_view bytes) {
    if (!IsCp932LeadByte(static_cast<std::uint8_t>(bytes[0]))) return {1, true, true};
    if (bytes.size() == 1) return {1, false, false};
    const std::size_t length = Cp932CharacterSize(bytes);
    // A lead byte with no trail byte after it is malformed alone: 81 20 gives length 1, and 20 is
    // read again as a character of its own.
    return {length, length == 2, true};
}

// Well-formed UTF-8 as the Unicode standard's table has it: no overlong
// forms, no surrogates, nothing above U+10FFFF.
TextSequence Utf8SequenceAt(std::string_view bytes) {
    static constexpr ByteRange kTail = {0x80, 0xBF};
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if (lead < 0x80) return {1, true, true};
    // C0 and C1 are left out, as they could only start overlong forms of ASCII.
    if (InRange(lead, 0xC2, 0xDF)) {
        static constexpr ByteRange ranges[] = {kTail};
        return Sequence(bytes, 2, ranges);
    }
    if (InRange(lead, 0xE0, 0xEF)) {
        // After E0, a second byte below A0 would encode less than U+0800, which fits in two bytes;
        // after ED, one from A0 on would give a surrogate, from U+D800.
        const ByteRange second = lead == 0xE0   ? ByteRange{0xA0, 0xBF}
                                 : lead == 0xED ? ByteRange{0x80, 0x9F}
                                                : kTail;
        const ByteRange ranges[] = {second, kTail};
        return Sequence(bytes, 3, ranges);
    }
    if (InRange(lead, 0xF0, 0xF4)) {
        // F0 90 starts at U+10000, the first code that needs four bytes, and F4 8F ends at
        // U+10FFFF.
        const ByteRange second = lead == 0xF0   ? ByteRange{0x90, 0xBF}
                                 : lead == 0xF4 ? ByteRange{0x80, 0x8F}
                                                : kTail;
        const ByteRange ranges[] = {second, kTail, kTail};
        return Sequence(bytes, 4, ranges);
    }
    // Left here are stray continuation bytes and the values that start no sequence: 80 to C1 and
    // F5 to FF.
    return {1, false, true};
}

// EUC-JP: JIS X 0208 in two bytes 0xA1..0xFE, half-width katakana after
// SS2 (0x8E), JIS X 0212 in three bytes after SS3 (0x8F); the other bytes
// below 0xA1 are single-byte controls (C0 and C1).
TextSequence EucJpSequenceAt(std::string_view bytes) {
    static constexpr ByteRange kRow = {0xA1, 0xFE};
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if (lead == 0x8E) {
        static constexpr ByteRange ranges[] = {{0xA1, 0xDF}};
        return Sequence(bytes, 2, ranges);
    }
    if (lead == 0x8F) {
        static constexpr ByteRange ranges[] = {kRow, kRow};
        return Sequence(bytes, 3, ranges);
    }
    if (InRange(lead, 0xA1, 0xFE)) {
        static constexpr ByteRange ranges[] = {kRow};
        return Sequence(bytes, 2, ranges);
    }
    // Of the bytes that get this far only FF is not below A1, so it alone is malformed.
    return {1, lead < 0xA1, true};
}

// The character must be one well-formed UTF-8 sequence, since its size decides which lead bits
// count.
std::string CodePointText(std::string_view character) {
    std::uint32_t code = static_cast<std::uint8_t>(character[0]);
    if (character.size() > 1) {
        // Drops the length marker of the lead byte: the mask is 1F for two bytes, 0F for three, 07
        // for four. E3 81 82 goes from 3 to C1 to 3042, shown as U+3042.
        code &= 0x7Fu >> character.size();
        for (std::size_t i = 1; i < character.size(); ++i)
            code = (code << 6) | (static_cast<std::uint8_t>(character[i]) & 0x3Fu);
    }
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// UTF-8 is the text of our side, so encoding to it or decoding from it is a
// check of its form, the same on every platform (glibc's iconv would let
// code points above U+10FFFF through). Without `replace`, nothing when
// anything is not well-formed.
std::optional<std::string> CheckedUtf8(std::string_view bytes, bool replace) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const TextSequence sequence = Utf8SequenceAt(bytes);
        if (!sequence.wellFormed && !replace) return std::nullopt;
        // One U+FFFD stands for a whole malformed sequence, not for each of its bytes: E3 81 41
        // becomes U+FFFD and "A". The length is at least 1, so the loop ends.
        out.append(sequence.wellFormed ? bytes.substr(0, sequence.length) : kReplacement);
        bytes.remove_prefix(sequence.length);
    }
    return out;
}

}  // namespace

std::optional<std::string> EncodeText(TextEncoding encoding, std::string_view utf8) {
    if (encoding == TextEncoding::Utf8) return CheckedUtf8(utf8, false);
    return EncodeInCodePage(encoding, utf8);
}

std::string DecodeText(TextEncoding encoding, std::string_view bytes) {
    // With replace set, CheckedUtf8 has no path that returns nothing, so the result can be
    // dereferenced unchecked.
    if (encoding == TextEncoding::Utf8) return *CheckedUtf8(bytes, true);
    return DecodeFromCodePage(encoding, bytes);
}

std::string_view TextEncodingKey(TextEncoding encoding) {
    return NamesOf(encoding).key;
}

std::optional<TextEncoding> TextEncodingFromKey(std::string_view key) {
    for (const EncodingNames& names : kNames) {
        // Comparing the sizes first keeps the index inside both strings.
        bool same = names.key.size() == key.size();
        for (std::size_t i = 0; same && i < key.size(); ++i)
            same = AsciiUpper(key[i]) == names.key[i];
        if (same) return names.encoding;
    }
    return std::nullopt;
}

std::string_view TextEncodingLabel(TextEncoding encoding) {
    return NamesOf(encoding).label;
}

TextSequence TextSequenceAt(TextEncoding encoding, std::string_view bytes) {
    switch (encoding) {
        case TextEncoding::Cp932:
            return Cp932SequenceAt(bytes);
        case TextEncoding::Utf8:
            return Utf8SequenceAt(bytes);
        case TextEncoding::EucJp:
            return EucJpSequenceAt(bytes);
    }
    throw std::logic_error("unknown text encoding");
}

// Converts the whole text at once, and only after a failure goes through it character by character
// to name the first one that the encoding lacks.
std::string EncodeTextOrThrow(TextEncoding encoding, std::string_view utf8) {
    if (std::optional<std::string> bytes = EncodeText(encoding, utf8)) return std::move(*bytes);
    const std::string label(TextEncodingLabel(encoding));
    while (!utf8.empty()) {
        const std::string_view character = utf8.substr(0, Utf8SequenceAt(utf8).length);
        // Malformed UTF-8 has no character to name, so it gets the general message below, as does
        // a text whose characters all convert one by one.
        if (!CheckedUtf8(character, false)) break;
        if (!EncodeText(encoding, character)) {
            throw std::runtime_error("「" + std::string(character) + "」(" +
                                     CodePointText(character) + ") は " + label +
                                     " で表せない文字です");
        }
        utf8.remove_prefix(character.size());
    }
    throw std::runtime_error("テキストを " + label + " に変換できません");
}

// Returns the text of the characters that are whole so far. In UTF-8, a piece E3 81 yields no text
// and stays pending; a next piece 82 completes it to U+3042.
std::string TextStreamDecoder::Decode(std::string_view piece) {
    pending_.append(piece);
    std::string_view bytes = pending_;
    // The last sequence that the end of the piece cuts short waits for the next piece.
    std::size_t whole = 0;
    while (whole < bytes.size()) {
        const TextSequence sequence = TextSequenceAt(encoding_, bytes.substr(whole));
        // Malformed bytes count as complete and are decoded with the rest; held back, they would
        // block everything after them.
        if (!sequence.complete) break;
        whole += sequence.length;
    }
    // Decoded before the erase, because the view points into pending_.
    std::string text = DecodeText(encoding_, bytes.substr(0, whole));
    pending_.erase(0, whole);
    return text;
}

// At the end of the stream nothing can complete the pending bytes, so they are decoded as they
// are; in UTF-8 a cut character becomes U+FFFD. Clearing them lets the decoder start on a new
// stream.
std::string TextStreamDecoder::Finish() {
    std::string text = DecodeText(encoding_, pending_);
    pending_.clear();
    return text;
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
    return EncodeText(TextEncoding::Cp932, utf8);
}

std::string Cp932ToUtf8(std::string_view bytes) {
    return DecodeText(TextEncoding::Cp932, bytes);
}

}  // namespace tarvik
