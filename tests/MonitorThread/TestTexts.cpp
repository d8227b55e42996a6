#include "TestTexts.h"

#include <stdexcept>
#include <utility>

#include "platform/codepage/Cp932.h"

namespace tarvik::test {

std::string Cp932(std::string_view utf8) {
    auto bytes = Utf8ToCp932(utf8);
    if (!bytes) throw std::runtime_error("not CP932 text: " + std::string(utf8));
    return std::move(*bytes);
}

}  // namespace tarvik::test
