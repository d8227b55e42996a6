// Any text: ParseSendText either yields bytes or fails with one of its two
// texts, and the bytes it yields are what the text says.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sendtext/SendText.h"

namespace {

// The bytes again as a text of hexadecimal escapes only.
std::string AsEscapes(const std::vector<std::uint8_t>& bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) text += {'\\', 'x', kDigits[b / 16], kDigits[b % 16]};
    return text;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<std::uint8_t> bytes = tarvik::ParseSendText(text);
        Check(bytes.size() <= text.size());
        if (text.find('\\') == std::string_view::npos) {
            Check(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
                  text);
        }
        Check(tarvik::ParseSendText(AsEscapes(bytes)) == bytes);
    } catch (const std::runtime_error& e) {
        const std::string_view message = e.what();
        Check(message == "invalid send format." || message == "invalid format character");
        Check(text.find('\\') != std::string_view::npos);
    }
    return 0;
}
