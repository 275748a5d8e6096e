/*
 * Steps a number, a point and an angle through one shared timing: the elapsed time becomes a share
 * from 0 to 1, the share becomes the value, and the clock moves on last. Reverse restarts the
 * clock but leaves the running flag to the next Update or Start.
 */
#include "entity/actor/FloatInterpolator.h"

#include "base/math/Quaternion.h"

#include <algorithm>

namespace
{

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The share of the duration elapsed; a duration of 0 (or a negative one) is over at once rather than a division by
// zero.
float ElapsedShare(float elapsed, float duration)
{
    return duration > 0.0f ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
}

} // namespace

bool FloatInterpolator::Update(float dt)
{
    const float t = ElapsedShare(mElapsed, mDuration);
    mValue = mStart + t * (mEnd - mStart);
    mRunning = mElapsed < mDuration;
    mElapsed = std::min(mDuration, mElapsed + dt);
    return mRunning;
}

void FloatInterpolator::Reverse()
{
    mValue = mEnd;
    std::swap(mStart, mEnd);
    mElapsed = 0.0f;
}

bool VectorInterpolator::Update(float dt)
{
    const float t = ElapsedShare(mElapsed, mDuration);
    mValue = mStart + (mEnd - mStart) * t;
    mRunning = mElapsed < mDuration;
    mElapsed = std::min(mDuration, mElapsed + dt);
    return mRunning;
}

void VectorInterpolator::Reverse()
{
    mValue = mEnd;
    std::swap(mStart, mEnd);
    mElapsed = 0.0f;
}

bool AngleInterpolator::Update(float dt)
{
    const float t = ElapsedShare(mElapsed, mDuration);
    float difference = mEnd - mStart;
    // One turn of correction is enough while both ends lie in [0, 2 pi). From 6.0 to 0.5 the
    // difference is -5.5, which becomes about 0.78, so the angle runs forward through zero.
    if (difference > kPi)
    {
        difference -= kTwoPi;
    }
    else if (difference < -kPi)
    {
        difference += kTwoPi;
    }
    mValue = WrapAngle(mStart + t * difference);
    mRunning = mElapsed < mDuration;
    mElapsed = std::min(mDuration, mElapsed + dt);
    return mRunning;
}

void AngleInterpolator::Reverse()
{
    mValue = mEnd;
    std::swap(mStart, mEnd);
    mElapsed = 0.0f;
}
