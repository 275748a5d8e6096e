#pragma once

#include <cstdint>

// A calendar time in the platform's clock and file-time layout (8 bytes: reserved, second, minute, hour, day, month,
// then the year, low byte first).
struct DateTime
{
    uint8_t mReserved;
    uint8_t mSecond;
    uint8_t mMinute;
    uint8_t mHour;
    uint8_t mDay;
    uint8_t mMonth;
    uint16_t mYear;
};
static_assert(sizeof(DateTime) == 8);

// One sortable number for a date. Every month counts 32 days and every year 13 months, so the number orders dates
// and converts back exactly, but it does not count real seconds.
uint64_t DateToSeconds(const DateTime& date);
// The inverse of DateToSeconds; the reserved byte is left as it is.
void SecondsToDate(uint64_t value, DateTime& out);
