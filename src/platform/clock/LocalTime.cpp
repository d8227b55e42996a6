#include "platform/clock/LocalTime.h"

#include <chrono>
#include <ctime>

#include "platform/clock/CalendarTime.h"

namespace tarvik {

comm::TimeStamp WallClockNow() {
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::int64_t LocalUtcOffsetSeconds(comm::TimeStamp time) {
    const auto seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm local{};
    std::tm utc{};
    LocalCalendarTime(seconds, local);
    UtcCalendarTime(seconds, utc);
    local.tm_isdst = 0;
    utc.tm_isdst = 0;
    // Both broken-down times read back as if local: their difference is the offset.
    return static_cast<std::int64_t>(std::difftime(std::mktime(&local), std::mktime(&utc)));
}

}  // namespace tarvik
