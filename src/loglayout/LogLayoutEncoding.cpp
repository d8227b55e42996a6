#include "loglayout/LogLayoutEncoding.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "loglayout/EastAsianWidth.h"
#include "loglayout/LogLayoutCp932.h"

namespace tarvik {

namespace {

constexpr char32_t kReplacement = U'\uFFFD';
constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;

std::string_view AsChars(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A CR ends a row with the LF after it; alone it is a control character. At
// the end of the bytes it waits for the byte after it.
FoundUnit CarriageReturnUnit(std::span<const std::uint8_t> bytes) {
    if (bytes.size() == 1) return {{1, 1, false}, true};
    if (bytes[1] == kLF) return {{2, 0, true}, false};
    return {{1, 1, false}, false};
}

// The code point of a well-formed UTF-8 sequence.
char32_t Utf8CodePoint(std::span<const std::uint8_t> bytes) {
    if (bytes.size() == 1) return bytes[0];
    char32_t code = bytes[0] & (0x7Fu >> bytes.size());
    for (std::size_t i = 1; i < bytes.size(); ++i) code = (code << 6) | (bytes[i] & 0x3Fu);
    return code;
}

// C1 controls (U+0080..U+009F) have no picture and no shape in the fonts.
TextChar ShownChar(char32_t code) {
    if (code >= 0x80 && code < 0xA0) return {code, kReplacement};
    return {code, code};
}

class Cp932Codec final : public TextCodec {
  public:
    Cp932Codec() : TextCodec(TextEncoding::Cp932) {}
    std::size_t MaxUnitBytes() const override { return 2; }
    FoundUnit UnitAt(std::span<const std::uint8_t> bytes) const override {
        if (!TextUnitNeedsNext(bytes[0])) return {{1, 1, false}, false};
        if (bytes.size() == 1) return {ClassifyTextUnit(bytes[0], -1), true};
        return {ClassifyTextUnit(bytes[0], bytes[1]), false};
    }
    TextChar Decode(std::span<const std::uint8_t> unit) const override {
        return DecodeTextUnit(unit[0], unit.size() > 1 ? unit[1] : -1);
    }
};

// Structure by TextSequenceAt; ASCII and CR taken first, as they are most
// of what a device prints. `width` gives the columns of a well-formed
// sequence of more than one byte.
template <typename Width>
FoundUnit SequenceUnit(TextEncoding encoding, std::span<const std::uint8_t> bytes, Width&& width) {
    if (bytes[0] == kCR) return CarriageReturnUnit(bytes);
    if (bytes[0] < 0x80) return {{1, 1, false}, false};
    const TextSequence sequence = TextSequenceAt(encoding, AsChars(bytes));
    const auto length = static_cast<std::uint8_t>(sequence.length);
    if (!sequence.complete) return {{length, 1, false}, true};
    if (!sequence.wellFormed || length == 1) return {{length, 1, false}, false};
    return {{length, width(bytes.first(length)), false}, false};
}

// The sequence that makes up a whole unit, or nothing when the unit is no
// character (ill-formed or cut off).
bool WholeSequence(TextEncoding encoding, std::span<const std::uint8_t> unit) {
    const TextSequence sequence = TextSequenceAt(encoding, AsChars(unit));
    return sequence.wellFormed && sequence.length == unit.size();
}

class Utf8Codec final : public TextCodec {
  public:
    Utf8Codec() : TextCodec(TextEncoding::Utf8) {}
    std::size_t MaxUnitBytes() const override { return 4; }
    FoundUnit UnitAt(std::span<const std::uint8_t> bytes) const override {
        return SequenceUnit(TextEncoding::Utf8, bytes, [](std::span<const std::uint8_t> whole) {
            return static_cast<std::uint8_t>(IsWideCharacter(Utf8CodePoint(whole)) ? 2 : 1);
        });
    }
    TextChar Decode(std::span<const std::uint8_t> unit) const override {
        if (unit[0] < 0x80) return AsciiTextChar(unit[0]);
        if (!WholeSequence(TextEncoding::Utf8, unit)) return {kReplacement, kReplacement};
        return ShownChar(Utf8CodePoint(unit));
    }
};

// The one character that `bytes` decode to on this platform, or U+FFFD.
char32_t DecodeOne(TextEncoding encoding, std::string_view bytes) {
    const std::string utf8 = DecodeText(encoding, bytes);
    const auto span = std::span(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
    if (utf8.empty() || !WholeSequence(TextEncoding::Utf8, span)) return kReplacement;
    return Utf8CodePoint(span);
}

// EUC-JP: the singles 0x80..0xA0, the half-width katakana after SS2, and the
// JIS X 0208 (two bytes) and JIS X 0212 (SS3 and two bytes) codes, each row
// and cell 0xA1..0xFE, filled once from the platform's code page conversion.
class EucJpTable {
  public:
    static const EucJpTable& Get() {
        static const EucJpTable table;
        return table;
    }
    char32_t Of(std::span<const std::uint8_t> unit) const {
        switch (unit.size()) {
            case 1:
                return singles_[unit[0] - 0x80];
            case 2:
                return unit[0] == kSS2 ? kana_[unit[1] - kFirst]
                                       : jisX0208_[Cell(unit[0], unit[1])];
            default:
                return jisX0212_[Cell(unit[1], unit[2])];
        }
    }

  private:
    static constexpr std::uint8_t kSS2 = 0x8E;
    static constexpr std::uint8_t kSS3 = 0x8F;
    static constexpr int kFirst = 0xA1;
    static constexpr int kSide = 0xFE - kFirst + 1;

    static std::size_t Cell(std::uint8_t row, std::uint8_t cell) {
        return static_cast<std::size_t>((row - kFirst) * kSide + (cell - kFirst));
    }
    static std::string Bytes(std::initializer_list<int> bytes) {
        std::string text;
        for (const int b : bytes) text.push_back(static_cast<char>(b));
        return text;
    }

    EucJpTable() : jisX0208_(kSide * kSide), jisX0212_(kSide * kSide) {
        constexpr TextEncoding kEucJp = TextEncoding::EucJp;
        for (int b = 0x80; b <= 0xA0; ++b)
            singles_[static_cast<std::size_t>(b - 0x80)] = DecodeOne(kEucJp, Bytes({b}));
        for (int b = kFirst; b <= 0xDF; ++b)
            kana_[static_cast<std::size_t>(b - kFirst)] = DecodeOne(kEucJp, Bytes({kSS2, b}));
        for (int row = kFirst; row <= 0xFE; ++row) {
            for (int cell = kFirst; cell <= 0xFE; ++cell) {
                const std::size_t at =
                    Cell(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell));
                jisX0208_[at] = DecodeOne(kEucJp, Bytes({row, cell}));
                jisX0212_[at] = DecodeOne(kEucJp, Bytes({kSS3, row, cell}));
            }
        }
    }

    std::array<char32_t, 0xA0 - 0x80 + 1> singles_{};
    std::array<char32_t, 0xDF - kFirst + 1> kana_{};
    std::vector<char32_t> jisX0208_;
    std::vector<char32_t> jisX0212_;
};

// JIS X 0208 and JIS X 0212 characters are full width, the half-width
// katakana after SS2 half width.
class EucJpCodec final : public TextCodec {
  public:
    EucJpCodec() : TextCodec(TextEncoding::EucJp) {}
    std::size_t MaxUnitBytes() const override { return 3; }
    FoundUnit UnitAt(std::span<const std::uint8_t> bytes) const override {
        return SequenceUnit(TextEncoding::EucJp, bytes, [](std::span<const std::uint8_t> whole) {
            return static_cast<std::uint8_t>(whole[0] == 0x8E ? 1 : 2);
        });
    }
    TextChar Decode(std::span<const std::uint8_t> unit) const override {
        if (unit[0] < 0x80) return AsciiTextChar(unit[0]);
        if (!WholeSequence(TextEncoding::EucJp, unit)) return {kReplacement, kReplacement};
        return ShownChar(EucJpTable::Get().Of(unit));
    }
};

}  // namespace

// A byte that is a whole sequence by itself, with nothing after it.
TextCodec::TextCodec(TextEncoding encoding) {
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        alone_[static_cast<std::size_t>(b)] =
            b != kCR && TextSequenceAt(encoding, std::string_view(&byte, 1)).complete;
    }
}

const TextCodec& TextCodecOf(TextEncoding encoding) {
    static const Cp932Codec cp932;
    static const Utf8Codec utf8;
    static const EucJpCodec eucJp;
    switch (encoding) {
        case TextEncoding::Cp932:
            return cp932;
        case TextEncoding::Utf8:
            return utf8;
        case TextEncoding::EucJp:
            return eucJp;
    }
    throw std::logic_error("unknown text encoding");
}

}  // namespace tarvik
