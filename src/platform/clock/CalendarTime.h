#pragma once

// The calendar fields of a time, in local time and in UTC, by the C library's
// thread-safe calls, which each platform names differently.

#include <ctime>

namespace tarvik {

void LocalCalendarTime(std::time_t seconds, std::tm& local);
void UtcCalendarTime(std::time_t seconds, std::tm& utc);

}  // namespace tarvik
