#include <errno.h>
#include <iconv.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "platform/codepage/Cp932.h"

namespace tarvik {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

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

}  // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
    Iconv converter("CP932", "UTF-8");
    std::string out;
    if (converter.Convert(utf8, out) != Stop::Done) return std::nullopt;
    return out;
}

std::string Cp932ToUtf8(std::string_view bytes) {
    Iconv converter("UTF-8", "CP932");
    std::string out;
    while (converter.Convert(bytes, out) != Stop::Done) {
        out.append(kReplacement);
        bytes.remove_prefix(Cp932CharacterSize(bytes));
    }
    return out;
}

}  // namespace tarvik
