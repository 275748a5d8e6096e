#include "entity/FloatInterpolator.h"

#include <algorithm>

bool FloatInterpolator::Update(float dt)
{
    // A duration of 0 (or a negative one) is over at once rather than a division by zero.
    const float t = mDuration > 0.0f ? std::clamp(mElapsed / mDuration, 0.0f, 1.0f) : 1.0f;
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
