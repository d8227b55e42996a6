#pragma once

// What the user chose for a repeated send: the interval and how many sends.

#include <optional>

namespace tarvik {

inline constexpr int kRepeatIntervalMin = 10;         // ms
inline constexpr int kRepeatIntervalMax = 3'600'000;  // ms, one hour
inline constexpr int kRepeatCountMax = 1'000'000;

struct RepeatPlan {
    int intervalMs = 1000;
    std::optional<int> count;  // nothing: until stopped
    bool operator==(const RepeatPlan&) const = default;
};

}  // namespace tarvik
