#include "platform/comm/win32/DevicePath.h"

#include <algorithm>
#include <cctype>

namespace tarvik::comm {

namespace {

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool StartsWithComIgnoringCase(std::string_view name) {
    constexpr std::string_view com = "COM";
    return name.size() >= com.size() &&
           std::equal(com.begin(), com.end(), name.begin(), [](char expected, char c) {
               return std::toupper(static_cast<unsigned char>(c)) == expected;
           });
}

// "COM" followed by a decimal number of two or more digits without a leading
// zero: a port above COM9.
bool IsComAboveNine(std::string_view name) {
    if (!StartsWithComIgnoringCase(name)) return false;
    const std::string_view number = name.substr(3);
    return number.size() >= 2 && number.front() != '0' &&
           std::all_of(number.begin(), number.end(), IsDigit);
}

}  // namespace

std::string DevicePath(std::string_view name) {
    if (IsComAboveNine(name)) return std::string(R"(\\.\)") + std::string(name);
    return std::string(name);
}

}  // namespace tarvik::comm
