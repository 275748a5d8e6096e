#include "host/system/HostTimers.h"

#include "host/system/HostDisplayClock.h"

namespace
{
struct Timer0
{
    uint32_t mMode = 0;
    // The count when it was last written (or its mode changed), and the display's line count then.
    uint32_t mCount = 0;
    uint64_t mLine = 0;
};

Timer0 gTimer0;

bool CountsLines(uint32_t mode)
{
    return (mode & kHostTimerCountEnable) && (mode & kHostTimerClockMask) == kHostTimerClockHblank;
}
} // namespace

void HostWriteTimer0Mode(uint32_t mode)
{
    // What counted so far is kept; from here on the new mode decides.
    gTimer0.mCount = HostReadTimer0Count();
    gTimer0.mLine = HostGetDisplayLineCount();
    gTimer0.mMode = mode;
}

uint32_t HostReadTimer0Mode()
{
    return gTimer0.mMode;
}

void HostWriteTimer0Count(uint32_t count)
{
    gTimer0.mCount = count & kHostTimerCountMask;
    gTimer0.mLine = HostGetDisplayLineCount();
}

uint32_t HostReadTimer0Count()
{
    if (!CountsLines(gTimer0.mMode))
    {
        return gTimer0.mCount;
    }
    uint64_t line = HostGetDisplayLineCount();
    uint64_t passed = line > gTimer0.mLine ? line - gTimer0.mLine : 0;
    return static_cast<uint32_t>((gTimer0.mCount + passed) & kHostTimerCountMask);
}

void HostResetTimers()
{
    gTimer0 = Timer0{};
}
