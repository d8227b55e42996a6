/*
 * Gives messages pointer-sized parameters, so that a payload's address can travel in wParam or
 * lParam.
 */
#pragma once

#include <cstdint>

namespace tarvik {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ThreadId = std::uint32_t;

struct ThreadMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

}  // namespace tarvik
