/*
 * Keeps a clock of elapsed seconds and turns its fraction into a value between two ends. Start
 * restarts the clock, and each Step then reads the fraction and advances it, in an order that
 * decides which update sees the end value.
 */
#include "level/use/TimedBlend.h"

#include "level/use/Heading.h"

#include <algorithm>

void BlendClock::Restart(float seconds)
{
    mActive = true;
    mDuration = seconds;
    mElapsed = 0.0f;
}

float BlendClock::Fraction() const
{
    // Also catches a NaN duration, which would otherwise carry into the actor's transform.
    if (!(mDuration > 0.0f))
    {
        return 1.0f;
    }
    return std::clamp(mElapsed / mDuration, 0.0f, 1.0f);
}

void BlendClock::Advance(float seconds)
{
    // The flag is taken from the old elapsed time, so the step that starts at elapsed == duration
    // still delivers the end value and only then goes inactive.
    mActive = mElapsed < mDuration;
    mElapsed = std::min(mElapsed + seconds, mDuration);
}

float FloatBlend::Step(float seconds)
{
    mValue = mFrom + Fraction() * (mTo - mFrom);
    Advance(seconds);
    return mValue;
}

float AngleBlend::Step(float seconds)
{
    float difference = mTo - mFrom;
    // From 6.0 to 0.5 the difference is -5.5; adding a full turn makes it about 0.78, and the end
    // value 6.78 is wrapped back to 0.5.
    if (difference > kHalfTurn)
    {
        difference -= kFullTurn;
    }
    else if (difference < -kHalfTurn)
    {
        difference += kFullTurn;
    }
    mValue = mFrom + Fraction() * difference;
    if (mValue > kFullTurn)
    {
        mValue -= kFullTurn;
    }
    else if (mValue < 0.0f)
    {
        mValue += kFullTurn;
    }
    Advance(seconds);
    return mValue;
}

const Vector3& Vector3Blend::Step(float seconds)
{
    const float t = Fraction();
    mValue = mFrom + (mTo - mFrom) * t;
    Advance(seconds);
    return mValue;
}

const Matrix4x4& TransformBlend::Step(float seconds)
{
    Advance(seconds);
    mValue.Interpolate(mFrom, mTo, Fraction());
    return mValue;
}
