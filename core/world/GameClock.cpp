/*
 * Turns elapsed real milliseconds into scaled game time, one step per Update, after Init has
 * started the timer.
 */
#include "core/world/GameClock.h"

#include <cstdint>

uint64_t GameClock::Init()
{
    mTimer.Start();
    mLastRealTime = mTimer.GetElapsedMs();
    mTimeScale = 1.0f;
    mFrozen = false;
    mPaused = false;
    mFrameCount = 0;
    mTime = 0;
    mDelta = 0;
    return mLastRealTime;
}

uint64_t GameClock::Update()
{
    ++mFrameCount;
    if (mFrozen)
    {
        // Widened through int64_t so that a negative delta is sign-extended and moves time back.
        mTime += static_cast<uint64_t>(static_cast<int64_t>(mDelta));
        return mTime;
    }
    uint64_t now = mTimer.GetElapsedMs();
    if (mPaused)
    {
        mDelta = 0;
    }
    else
    {
        // Unsigned subtraction in 32 bits stays right when the low word of the timer wraps between
        // two frames.
        int32_t realDelta = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(mLastRealTime));
        float scaled = static_cast<float>(realDelta) * mTimeScale;
        // Truncated toward zero; a scale that takes the step out of range (or a NaN) stops at the range's ends.
        if (!(scaled > -2147483648.0f))
        {
            mDelta = scaled != scaled ? 0 : INT32_MIN;
        }
        else if (!(scaled < 2147483648.0f))
        {
            mDelta = INT32_MAX;
        }
        else
        {
            mDelta = static_cast<int32_t>(scaled);
        }
    }
    // Also moved on while paused, so the paused time does not arrive as one large step afterwards.
    mLastRealTime = now;
    mTime += static_cast<uint64_t>(static_cast<int64_t>(mDelta));
    return mTime;
}
