/*
 * Sorts bytes into layout kinds and looks up the character that a CP932 unit shows. The kind table
 * is built without any Unicode lookup, so scanning for structure does not pay for the conversion.
 * DecodeTextUnit answers ASCII directly and reads everything else from Cp932Table, which runs the
 * possible codes through Cp932ToUtf8 on first use. Both tables are function-local statics, built
 * once even if threads meet on the first call, and constant afterwards.
 */
#include "loglayout/LogLayoutCp932.h"

#include <array>
#include <string>
#include <vector>

#include "platform/codepage/Cp932.h"

namespace tarvik {

namespace {

constexpr std::uint8_t kCR = 0x0D;
constexpr char16_t kReplacement = u'\uFFFD';

// The one UTF-16 character that `bytes` decode to, or U+FFFD.
char16_t DecodeOne(std::string_view bytes) {
    // The length and leading bits of the UTF-8 result pick the branch: 0x82 0xA0 converts to E3 81
    // 82, which gives (3 << 12) | (1 << 6) | 2 = U+3042.
    const std::string utf8 = Cp932ToUtf8(bytes);
    const auto u = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i]));
    };
    std::uint32_t code = 0;
    if (utf8.size() == 1 && u(0) < 0x80) {
        code = u(0);
    } else if (utf8.size() == 2 && (u(0) & 0xE0) == 0xC0) {
        code = ((u(0) & 0x1F) << 6) | (u(1) & 0x3F);
    } else if (utf8.size() == 3 && (u(0) & 0xF0) == 0xE0) {
        code = ((u(0) & 0x0F) << 12) | ((u(1) & 0x3F) << 6) | (u(2) & 0x3F);
    } else {
        // An empty result, several characters or a four-byte sequence end up here, so the code
        // below always fits a char16_t.
        return kReplacement;
    }
    return static_cast<char16_t>(code);
}

// Unicode of every single byte 0x80..0xFF and of every lead/trail pair, filled
// once on first use from the platform's code page conversion.
class Cp932Table {
  public:
    static const Cp932Table& Get() {
        static const Cp932Table table;
        return table;
    }
    char16_t Single(std::uint8_t byte) const { return singles_[byte]; }
    char16_t Double(std::uint8_t lead, std::uint8_t trail) const {
        // Rows by lead byte: 0x82 0xA0 is at 1 * 189 + 96 = 285. Nothing checks the range, so the
        // pair must have passed IsCp932Pair.
        return doubles_[static_cast<std::size_t>(lead - kFirstLead) * kTrails +
                        (trail - kFirstTrail)];
    }

  private:
    static constexpr int kFirstLead = 0x81;
    static constexpr int kFirstTrail = 0x40;
    static constexpr std::size_t kTrails = 0xFD - kFirstTrail;

    // Pairs that the loop below skips keep this U+FFFD.
    Cp932Table() : doubles_(static_cast<std::size_t>(0xFD - kFirstLead) * kTrails, kReplacement) {
        for (int b = 0; b < 0x80; ++b)
            singles_[static_cast<std::size_t>(b)] = static_cast<char16_t>(b);
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = static_cast<char>(b);
            singles_[static_cast<std::size_t>(b)] = IsCp932LeadByte(static_cast<std::uint8_t>(b))
                                                        ? kReplacement
                                                        : DecodeOne({&byte, 1});
        }
        for (int lead = kFirstLead; lead < 0xFD; ++lead) {
            for (int trail = kFirstTrail; trail < 0xFD; ++trail) {
                if (!IsCp932Pair(static_cast<std::uint8_t>(lead), trail)) continue;
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                doubles_[static_cast<std::size_t>(lead - kFirstLead) * kTrails +
                         static_cast<std::size_t>(trail - kFirstTrail)] = DecodeOne({pair, 2});
            }
        }
    }

    std::array<char16_t, 256> singles_{};
    std::vector<char16_t> doubles_;
};

}  // namespace

const std::array<TextByteKind, 256>& TextByteKinds() {
    static const std::array<TextByteKind, 256> kinds = [] {
        std::array<TextByteKind, 256> table{};
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            // The kind is that of a byte starting a unit: 0x41 is kSingleByte although it can also
            // be a trail byte.
            table[byte] = byte == kCR             ? kCarriageReturn
                          : IsCp932LeadByte(byte) ? kLeadByte
                                                  : kSingleByte;
        }
        return table;
    }();
    return kinds;
}

TextChar DecodeTextUnit(std::uint8_t byte, int next) {
    if (byte < 0x80) return AsciiTextChar(byte);
    // A lead byte on its own is a single byte that decodes to U+FFFD.
    const auto& table = Cp932Table::Get();
    const char16_t c = IsCp932Pair(byte, next) ? table.Double(byte, static_cast<std::uint8_t>(next))
                                               : table.Single(byte);
    return {c, c};
}

}  // namespace tarvik
