/*
 * Fills the caller's tm through Microsoft's calls, which take the result before the time.
 */
#include "platform/clock/CalendarTime.h"

namespace tarvik {

void LocalCalendarTime(std::time_t seconds, std::tm& local) {
    localtime_s(&local, &seconds);
}

void UtcCalendarTime(std::time_t seconds, std::tm& utc) {
    gmtime_s(&utc, &seconds);
}

}  // namespace tarvik
