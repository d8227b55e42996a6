// The text encodings through glibc's iconv.

#include <errno.h>
#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "platform/codepage/CodePageConversion.h"

namespace tarvik {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

const char* IconvName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Cp932:
            return "CP932";
        case TextEncoding::Utf8:
            break;
        case TextEncoding::EucJp:
            return "EUC-JP";
    }
    throw std::logic_error("no code page to convert for this text encoding");
}

enum class Stop { Done, Invalid, Incomplete };

// One glibc iconv conversion, open for the life of the object.
class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(::iconv_open(to, from)) {
        if (cd_ == kFailed)
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Iconv() { ::iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts from the start of in as far as it can, appends the result to
    // out and leaves in at the byte where it stopped.
    Stop Convert(std::string_view& in, std::string& out) {
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        Stop stop = Stop::Done;
        for (bool more = true; more;) {
            std::array<char, 4096> buffer;
            char* outPtr = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t result = ::iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
            out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
            more = error == E2BIG;
            if (error != 0 && !more) stop = error == EINVAL ? Stop::Incomplete : Stop::Invalid;
        }
        in.remove_prefix(in.size() - inLeft);
        return stop;
    }

  private:
    static inline const iconv_t kFailed = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
    iconv_t cd_;
};

// Opening a conversion costs more than converting a short text, so each
// thread keeps its conversions open (a conversion must not be shared
// between threads).
Iconv& Converter(TextEncoding encoding, bool toUtf8) {
    thread_local std::array<std::unique_ptr<Iconv>, 2 * kTextEncodings.size()> converters;
    std::unique_ptr<Iconv>& converter =
        converters[2 * static_cast<std::size_t>(encoding) + (toUtf8 ? 1 : 0)];
    if (!converter) {
        const char* name = IconvName(encoding);
        converter = toUtf8 ? std::make_unique<Iconv>("UTF-8", name)
                           : std::make_unique<Iconv>(name, "UTF-8");
    }
    return *converter;
}

}  // namespace

std::optional<std::string> EncodeInCodePage(TextEncoding encoding, std::string_view utf8) {
    std::string out;
    if (Converter(encoding, false).Convert(utf8, out) != Stop::Done) return std::nullopt;
    return out;
}

std::string DecodeFromCodePage(TextEncoding encoding, std::string_view bytes) {
    Iconv& converter = Converter(encoding, true);
    std::string out;
    while (converter.Convert(bytes, out) != Stop::Done) {
        out.append(kReplacement);
        bytes.remove_prefix(TextSequenceAt(encoding, bytes).length);
    }
    return out;
}

}  // namespace tarvik
