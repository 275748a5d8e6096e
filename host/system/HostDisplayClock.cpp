#include "host/system/HostDisplayClock.h"

#include "host/system/HostInterrupts.h"
#include "host/system/HostSystem.h"

namespace
{
// Field periods in cycles as fractions: 294912000 cycles a second.
constexpr uint64_t kNtscPeriodNumerator = uint64_t(294912) * 16683351; // x 1e-6: 0.016683351 s
constexpr uint64_t kNtscPeriodDenominator = 1000000;
constexpr uint64_t kPalPeriodNumerator = 5898240; // 0.02 s
constexpr uint64_t kPalPeriodDenominator = 1;
// Beyond this many fields passed in one tick (a long stall), only the last ones are raised.
constexpr uint64_t kMaxFieldsRaisedPerTick = kHostIntcPendingLimit;

struct Clock
{
    bool mRunning = false;
    HostVideoStandard mStandard = HostVideoStandard::Ntsc;
    // The segment of the current standard: its first cycle, and the lines of earlier segments.
    uint64_t mOrigin = 0;
    uint64_t mLinesBefore = 0;
    // The last line of the segment whose events were raised; the cycle at which the next event is due.
    uint64_t mLastLine = 0;
    uint64_t mNextEvent = 0;
    uint64_t mFieldCount = 0;
    bool mFieldStarted = false;
    HostFieldStartCallback mCallback = nullptr;
    void* mContext = nullptr;
};

Clock gClock;

uint64_t Numerator()
{
    return gClock.mStandard == HostVideoStandard::Ntsc ? kNtscPeriodNumerator : kPalPeriodNumerator;
}

uint64_t Denominator()
{
    return gClock.mStandard == HostVideoStandard::Ntsc ? kNtscPeriodDenominator : kPalPeriodDenominator;
}

// The cycle (from the segment's origin) at which line j of the segment begins.
uint64_t LineCycle(uint64_t line)
{
    using Wide = unsigned __int128;
    Wide scaled = Wide(line) * Numerator();
    Wide divisor = Wide(Denominator()) * HostGetLinesPerField();
    return uint64_t((scaled + divisor - 1) / divisor);
}

// The segment's line that the cycle lies in.
uint64_t LineAt(uint64_t cycle)
{
    using Wide = unsigned __int128;
    uint64_t elapsed = cycle >= gClock.mOrigin ? cycle - gClock.mOrigin : 0;
    return uint64_t(Wide(elapsed) * Denominator() * HostGetLinesPerField() / Numerator());
}

// The first line after the given one at which something is raised: a field's start or its blank's end.
uint64_t NextEventLine(uint64_t line)
{
    uint64_t lines = HostGetLinesPerField();
    uint64_t fieldStart = line / lines * lines;
    uint64_t blankEnd = fieldStart + HostGetBlankLines();
    return line < blankEnd ? blankEnd : fieldStart + lines;
}

void StartSegment(uint64_t now)
{
    gClock.mOrigin = now;
    gClock.mLastLine = 0;
    gClock.mNextEvent = now + LineCycle(NextEventLine(0));
    ++gClock.mFieldCount;
    gClock.mFieldStarted = true;
    HostRaiseIntc(HostIntcCause::VblankStart);
}
} // namespace

void HostStartDisplayClock(HostVideoStandard standard)
{
    HostFieldStartCallback callback = gClock.mCallback;
    void* context = gClock.mContext;
    gClock = Clock{};
    gClock.mCallback = callback;
    gClock.mContext = context;
    gClock.mRunning = true;
    gClock.mStandard = standard;
    StartSegment(HostReadCycles());
}

void HostStopDisplayClock()
{
    if (gClock.mRunning)
    {
        gClock.mLinesBefore += LineAt(HostReadCycles()) + 1;
        gClock.mRunning = false;
    }
}

bool HostIsDisplayClockRunning()
{
    return gClock.mRunning;
}

void HostSetVideoStandard(HostVideoStandard standard)
{
    if (!gClock.mRunning)
    {
        gClock.mStandard = standard;
        return;
    }
    if (standard == gClock.mStandard)
    {
        return;
    }
    uint64_t now = HostReadCycles();
    gClock.mLinesBefore += LineAt(now) + 1;
    gClock.mStandard = standard;
    StartSegment(now);
}

HostVideoStandard HostGetVideoStandard()
{
    return gClock.mStandard;
}

uint32_t HostGetLinesPerField()
{
    return gClock.mStandard == HostVideoStandard::Ntsc ? kHostNtscLinesPerField : kHostPalLinesPerField;
}

uint32_t HostGetBlankLines()
{
    return gClock.mStandard == HostVideoStandard::Ntsc ? kHostNtscBlankLines : kHostPalBlankLines;
}

uint64_t HostGetDisplayLineCount()
{
    if (!gClock.mRunning)
    {
        return gClock.mLinesBefore;
    }
    return gClock.mLinesBefore + LineAt(HostReadCycles());
}

uint64_t HostGetFieldCount()
{
    return gClock.mFieldCount;
}

uint64_t HostGetFieldStartCycle(uint64_t field)
{
    return gClock.mOrigin + LineCycle(field * HostGetLinesPerField());
}

void HostSetFieldStartCallback(HostFieldStartCallback callback, void* context)
{
    gClock.mCallback = callback;
    gClock.mContext = context;
}

bool HostTickDisplayClock()
{
    if (!gClock.mRunning)
    {
        return false;
    }
    uint64_t now = HostReadCycles();
    if (now < gClock.mNextEvent && !gClock.mFieldStarted)
    {
        return false;
    }
    uint64_t line = LineAt(now);
    uint64_t lines = HostGetLinesPerField();
    // After a long stall only the last few fields are raised: their handlers run one call each.
    uint64_t from = gClock.mLastLine;
    if (line / lines > from / lines + kMaxFieldsRaisedPerTick)
    {
        uint64_t skipped = line / lines - from / lines - kMaxFieldsRaisedPerTick;
        gClock.mFieldCount += skipped;
        from = (from / lines + skipped) * lines;
    }
    for (uint64_t event = NextEventLine(from); event <= line; event = NextEventLine(event))
    {
        if (event % lines == 0)
        {
            ++gClock.mFieldCount;
            gClock.mFieldStarted = true;
            HostRaiseIntc(HostIntcCause::VblankStart);
        }
        else
        {
            HostRaiseIntc(HostIntcCause::VblankEnd);
        }
    }
    gClock.mLastLine = line;
    gClock.mNextEvent = gClock.mOrigin + LineCycle(NextEventLine(line));
    return gClock.mFieldStarted;
}

void HostNotifyFieldStart()
{
    if (!gClock.mFieldStarted)
    {
        return;
    }
    gClock.mFieldStarted = false;
    if (gClock.mCallback)
    {
        gClock.mCallback(gClock.mContext);
    }
}
