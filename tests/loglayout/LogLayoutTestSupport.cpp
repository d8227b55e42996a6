/*
 * Makes inputs for the log layout tests and brings results into comparable form. Bytes go into a
 * ReceiveLog in random chunks; RowTexts collects what a layout shows, and Rendering gives the text
 * expected of it, with UTF-8 and UTF-16 converters to compare the two. The caller owns the random
 * generator, so its seed decides the chunks.
 */
#include "LogLayoutTestSupport.h"

#include <cctype>
#include <filesystem>

#include "logformat/LogFormat.h"

namespace tarvik::test {

Bytes AllByteValues() {
    Bytes bytes(256);
    for (int b = 0; b < 256; ++b) bytes[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
    return bytes;
}

ReceiveLog::Options LogOverFile() {
    ReceiveLog::Options options;
    options.blockSize = 37;
    // Three blocks of 37 bytes make a budget of 111 bytes, so a log of thousands of bytes goes
    // mostly to the file.
    options.memoryBudget = 3 * options.blockSize;
    options.createFile = [] { return CreateTempFile({std::filesystem::temp_directory_path()}); };
    return options;
}

void AppendInRandomChunks(ReceiveLog& log, const Bytes& bytes, std::mt19937& random) {
    std::size_t done = 0;
    // A draw of 0 appends an empty chunk and leaves done as it was. The last chunk is cut: a draw
    // of 25 with 10 bytes left appends 10.
    while (done < bytes.size()) {
        const std::size_t size = std::min(
            bytes.size() - done, std::uniform_int_distribution<std::size_t>(0, 40)(random));
        log.Append(std::span(bytes).subspan(done, size));
        done += size;
    }
}

std::string Rendering(const ReceiveLog& log, TLogDisplayMode mode) {
    std::string text;
    for (std::size_t i = 0; i < log.EntryCount(); ++i) text += FormatLogEntry(log.Entry(i), mode);
    return text;
}

std::u16string Widen(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

// Encodes each UTF-16 unit by itself, so the text must hold no surrogate pairs.
std::string Utf8(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte: E3 81 82 has length 3 and mask 0x0F,
        // which leaves 3; the loop then gives 0xC1 and 0x3042.
        char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3Fu);
        AppendUtf16(out, code);
        i += length;
    }
    return out;
}

std::string CaseName(const char* description) {
    std::string name;
    for (const char* c = description; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

std::vector<std::u16string> RowTexts(const LogLayout& layout) {
    std::vector<std::u16string> texts;
    for (const LogRow& row : layout.Rows(0, static_cast<std::size_t>(layout.RowCount()))) {
        std::u16string& text = texts.emplace_back();
        for (const LogCell& cell : row.cells) AppendUtf16(text, cell.text);
        // A line break has no cells; it shows only in trailing.
        if (row.trailing > 0) text += u"\r\n";
    }
    return texts;
}

}  // namespace tarvik::test
