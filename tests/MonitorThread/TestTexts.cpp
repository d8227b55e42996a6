/*
 * Converts expected texts with iconv directly, so the tests compare the engine's texts with bytes
 * made by a separate call.
 */
#include "TestTexts.h"

#include <iconv.h>

#include <stdexcept>

namespace tarvik::test {

std::string Cp932(std::string_view utf8) {
    const iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
    std::string in(utf8);
    // Ample, as no character takes more bytes in CP932 than in UTF-8; the extra byte keeps the
    // buffer non-empty for an empty text.
    std::string out(in.size() * 2 + 1, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Closed before the result is checked, so that the throw leaks no converter.
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) throw std::runtime_error("not CP932 text");
    // iconv lowers outLeft by what it wrote: a 3-byte kanji gives a buffer of 7 with 5 left, so 2
    // bytes stay.
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace tarvik::test
