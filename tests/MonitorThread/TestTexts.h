#pragma once

#include <string>
#include <string_view>

namespace tarvik::test {

// The CP932 bytes of a UTF-8 text, as the window receives the engine's texts.
std::string Cp932(std::string_view utf8);

}  // namespace tarvik::test
