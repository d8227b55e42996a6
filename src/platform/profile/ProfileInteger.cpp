#include "platform/profile/ProfileInteger.h"

#include <charconv>

namespace tarvik {
namespace {

constexpr std::uint64_t kMaxHex = 0xFFFFFFFFu;
constexpr std::uint64_t kMaxPositive = 0x7FFFFFFFu;
constexpr std::uint64_t kMaxNegative = 0x80000000u;

bool ConsumePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// The digits must be the whole text: from_chars takes no sign, blank or
// prefix of its own.
std::optional<std::uint64_t> Magnitude(std::string_view digits, int base) {
    std::uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    if (digits.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int32_t> ParseProfileInteger(std::string_view text) {
    const bool negative = ConsumePrefix(text, "-");
    if (!negative) ConsumePrefix(text, "+");
    const bool hex =
        ConsumePrefix(text, "0x") || ConsumePrefix(text, "0X") || ConsumePrefix(text, "$");
    const std::optional<std::uint64_t> magnitude = Magnitude(text, hex ? 16 : 10);
    if (!magnitude) return std::nullopt;
    const std::uint64_t limit = hex ? kMaxHex : negative ? kMaxNegative : kMaxPositive;
    if (*magnitude > limit) return std::nullopt;
    // Two's complement in 32 bits, as the hexadecimal form means it.
    const auto bits = static_cast<std::uint32_t>(negative ? 0u - *magnitude : *magnitude);
    return static_cast<std::int32_t>(bits);
}

}  // namespace tarvik
