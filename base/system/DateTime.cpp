/*
 * Packs a date into one number, field by field, and unpacks it by dividing through the same steps:
 * 60, 60, 24, 32 and 13.
 */
#include "base/system/DateTime.h"

uint64_t DateToSeconds(const DateTime& date)
{
    // 2764800 is 32 * 86400, and 35942400 is 13 * 2764800.
    return uint64_t(date.mSecond) + uint64_t(date.mMinute) * 60 + uint64_t(date.mHour) * 3600 +
           uint64_t(date.mDay) * 86400 + uint64_t(date.mMonth) * 2764800 + uint64_t(date.mYear) * 35942400;
}

void SecondsToDate(uint64_t value, DateTime& out)
{
    out.mSecond = uint8_t(value % 60);
    value /= 60;
    out.mMinute = uint8_t(value % 60);
    value /= 60;
    out.mHour = uint8_t(value % 24);
    value /= 24;
    out.mDay = uint8_t(value % 32);
    value /= 32;
    out.mMonth = uint8_t(value % 13);
    value /= 13;
    out.mYear = uint16_t(value);
}
