// Smoke run of the text encodings through the Windows code-page functions,
// made to run under Wine: the unit tests' tables of bytes and texts for CP932
// (932), UTF-8 and EUC-JP (20932), whole and cut into two pieces anywhere.
// Prints "ok - ..." or "FAIL - ..." per case, then "PASS" or "FAIL", and exits
// non-zero on failure.

#include <cstdio>
#include <stdexcept>
#include <string>

#include "TextEncodingCases.h"
#include "platform/codepage/TextEncoding.h"

namespace {

using namespace tarvik;
using namespace tarvik::encoding_cases;

bool failed = false;

std::string Hex(std::string_view bytes) {
    std::string text;
    char digits[4];
    for (const char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned char>(byte));
        text += digits;
    }
    return text.empty() ? "(empty)" : text.substr(0, text.size() - 1);
}

void Check(bool condition, const DecodeCase& c, const std::string& what, std::string_view got) {
    std::printf("%s - %s %s: %s", condition ? "ok" : "FAIL",
                std::string(TextEncodingKey(c.encoding)).c_str(), Hex(c.bytes).c_str(),
                what.c_str());
    if (!condition) std::printf(" (got %s)", Hex(got).c_str());
    std::printf("\n");
    std::fflush(stdout);
    failed = failed || !condition;
}

void Decodes(const DecodeCase& c) {
    const std::string whole = DecodeText(c.encoding, c.bytes);
    Check(whole == c.text, c, "decodes to " + Hex(c.text), whole);
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
        TextStreamDecoder decoder(c.encoding);
        std::string text = decoder.Decode(c.bytes.substr(0, cut));
        text += decoder.Decode(c.bytes.substr(cut));
        text += decoder.Finish();
        if (text != c.text) Check(false, c, "cut at " + std::to_string(cut), text);
    }
}

void Encodes(const EncodeCase& c) {
    const std::optional<std::string> bytes = EncodeText(c.encoding, c.text);
    const bool right = bytes.has_value() == c.bytes.has_value() && (!bytes || *bytes == *c.bytes);
    const std::string got = bytes ? *bytes : "(refused)";
    Check(right, {c.encoding, c.text, ""}, c.bytes ? "encodes to " + Hex(*c.bytes) : "is refused",
          got);
}

void Refuses(const RefusalCase& c) {
    std::string message = "(not refused)";
    try {
        EncodeTextOrThrow(c.encoding, c.text);
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    Check(message == c.message, {c.encoding, c.text, ""}, "refused with its message", message);
}

}  // namespace

int main() {
    for (const DecodeCase& c : kDecodeCases) Decodes(c);
    for (const EncodeCase& c : kEncodeCases) Encodes(c);
    for (const RefusalCase& c : kRefusalCases) Refuses(c);
    std::printf("%s\n", failed ? "FAIL" : "PASS");
    return failed ? 1 : 0;
}
