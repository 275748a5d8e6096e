/*
 * Adds up the seconds of a wait and reports once they pass a time-out shared by all waits.
 */
#include "level/use/UseTimeOut.h"

#include "base/system/Report.h"

#include <cmath>

namespace
{

float gSeconds = UseTimeOut::kDefaultSeconds;

} // namespace

float UseTimeOut::GetSeconds()
{
    return gSeconds;
}

void UseTimeOut::SetSeconds(float seconds)
{
    gSeconds = std::isfinite(seconds) && seconds > 0.0f ? seconds : kDefaultSeconds;
}

bool UseTimeOut::Wait(float dt, const char* action, const char* awaited)
{
    // A NaN added once would stay in the sum and keep the comparison below from ever becoming
    // true.
    if (std::isfinite(dt) && dt > 0.0f)
    {
        mWaited += dt;
    }
    if (!(mWaited > gSeconds))
    {
        return false;
    }
    // The sum is kept, so further calls report again until Reset.
    ReportUnder("Level", "Warning: %s waited %.1f s for %s and gives up", action, static_cast<double>(mWaited),
                awaited);
    return true;
}
