#pragma once

// The numbers the settings file keeps: what a missing or unreadable value
// reads as, and the bounds a value read from the file is brought to. The
// window's fields take their bounds from here too.

#include <algorithm>
#include <chrono>

namespace tarvik {

template <typename Value>
struct SettingBounds {
    Value initial;  // the value of a file without the key
    Value least;
    Value most;

    constexpr Value Clamp(Value value) const { return std::clamp(value, least, most); }
};

// The port number (COM1 to COM9).
inline constexpr SettingBounds<int> kPortBounds{1, 1, 9};
// The data bits of a character.
inline constexpr SettingBounds<int> kByteSizeBounds{8, 4, 8};
// The idle gap: received bytes after a pause at least this long start a new
// row of the timeline.
inline constexpr SettingBounds<std::chrono::milliseconds> kIdleGapBounds{
    std::chrono::milliseconds{10}, std::chrono::milliseconds{0}, std::chrono::milliseconds{10000}};

}  // namespace tarvik
