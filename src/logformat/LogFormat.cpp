/*
 * Turns bytes into log text by table lookup: three 256-entry tables, built at compile time, hold
 * each byte's padded token and its length. TableFor picks the table for a mode; LogToken returns a
 * view into it, while AppendLogEntry has the entry measured first and then copies token after
 * token into the enlarged string. Text mode skips the tables when appending, as its bytes go out
 * unchanged.
 */
#include "logformat/LogFormat.h"

#include <array>
#include <cstring>

namespace tarvik {
namespace {

// A token padded to eight bytes, so it can be copied with one fixed-size
// store; only the first `size` bytes belong to it.
struct Token {
    std::array<char, 8> chars{};
    std::uint8_t size = 0;
};

using TokenTable = std::array<Token, 256>;

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

constexpr std::array<std::string_view, 32> kControlNames = {
    "NULL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",   "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN",  "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

constexpr Token CharToken(char c) {
    Token token;
    token.chars[token.size++] = c;
    return token;
}

constexpr Token WithSpace(Token token) {
    token.chars[token.size++] = ' ';
    return token;
}

constexpr Token HexToken(std::size_t byte) {
    Token token = CharToken(kHexDigits[byte / 16]);
    token.chars[token.size++] = kHexDigits[byte % 16];
    return WithSpace(token);
}

// The longest control name has four letters, so "[NULL] " fills seven of the eight chars; a name
// of six letters would no longer fit.
constexpr Token NamedToken(std::string_view name) {
    Token token = CharToken('[');
    for (char c : name) token.chars[token.size++] = c;
    token.chars[token.size++] = ']';
    return WithSpace(token);
}

constexpr Token CharacterToken(std::size_t byte) {
    if (byte < kControlNames.size()) return NamedToken(kControlNames[byte]);
    if (byte == 0x20) return NamedToken("SP");
    // 0x41 becomes "A " here, while 0x7F fails the test and goes on to the hex form, "7F ".
    if (byte < 0x7F) return WithSpace(CharToken(static_cast<char>(byte)));
    return HexToken(byte);
}

constexpr Token TextToken(std::size_t byte) {
    return CharToken(static_cast<char>(static_cast<unsigned char>(byte)));
}

template <Token (*Make)(std::size_t)>
constexpr TokenTable MakeTable() {
    TokenTable table;
    for (std::size_t byte = 0; byte < table.size(); ++byte) table[byte] = Make(byte);
    return table;
}

constexpr TokenTable kHexTable = MakeTable<HexToken>();
constexpr TokenTable kCharacterTable = MakeTable<CharacterToken>();
constexpr TokenTable kTextTable = MakeTable<TextToken>();

const TokenTable& TableFor(TLogDisplayMode mode) {
    switch (mode) {
        case dmHex:
            return kHexTable;
        case dmCharacter:
            return kCharacterTable;
        // Timeline mode shares the text table, so a lookup in that mode yields the plain byte.
        case dmText:
        case dmTimeline:
            break;
    }
    return kTextTable;
}

std::size_t RenderedSize(const TokenTable& table, std::span<const std::uint8_t> entry) {
    // The shortcut goes by the table's address, so a copy of the hex table would take the slower
    // sum below, with the same result.
    if (&table == &kHexTable) return entry.size() * 3;  // every hex token is three bytes
    std::size_t size = 0;
    for (std::uint8_t byte : entry) size += table[byte].size;
    return size;
}

// Every token is written as its whole padded array, so the buffer gets that
// much room past the end and is cut back to the rendering afterwards.
void AppendTokens(std::string& out, std::span<const std::uint8_t> entry, const TokenTable& table) {
    constexpr std::size_t kPadding = sizeof(Token::chars);
    const std::size_t start = out.size();
    const std::size_t size = RenderedSize(table, entry);
    out.resize(start + size + kPadding);
    char* dest = out.data() + start;
    for (std::uint8_t byte : entry) {
        const Token& token = table[byte];
        // Copies eight bytes but advances by the token's own size, so the next token overwrites
        // the padding: 0x0D 0x41 in character mode puts "[CR] " at offset 0 and "A " at offset 5,
        // seven bytes in all.
        std::memcpy(dest, token.chars.data(), kPadding);
        dest += token.size;
    }
    out.resize(start + size);
}

}  // namespace

std::string_view LogToken(std::uint8_t byte, TLogDisplayMode mode) {
    // Must stay a reference into the table: a view of a local copy would dangle after the return.
    const Token& token = TableFor(mode)[byte];
    return {token.chars.data(), token.size};
}

void AppendLogEntry(std::string& out, std::span<const std::uint8_t> entry, TLogDisplayMode mode) {
    if (mode == dmText) {
        out.append(reinterpret_cast<const char*>(entry.data()), entry.size());
        return;
    }
    AppendTokens(out, entry, TableFor(mode));
}

std::string FormatLogEntry(std::span<const std::uint8_t> entry, TLogDisplayMode mode) {
    std::string text;
    AppendLogEntry(text, entry, mode);
    return text;
}

}  // namespace tarvik
