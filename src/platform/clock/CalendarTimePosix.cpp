/*
 * Fills the caller's tm through the reentrant POSIX calls, which share no static buffer.
 */
#include "platform/clock/CalendarTime.h"

namespace tarvik {

void LocalCalendarTime(std::time_t seconds, std::tm& local) {
    localtime_r(&seconds, &local);
}

void UtcCalendarTime(std::time_t seconds, std::tm& utc) {
    gmtime_r(&seconds, &utc);
}

}  // namespace tarvik
