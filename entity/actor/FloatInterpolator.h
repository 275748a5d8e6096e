#pragma once

#include "base/math/Vector.h"

// A value that runs from a start to an end over a duration, for the smooth transitions of actions (an emplaced gun's
// field of view, a close-combat lunge). Update reports the value for the time elapsed before its step, then steps: the
// call that first finds the whole duration elapsed gives the end value and reports not running. Owners usually make
// one with its elapsed time equal to its duration, which starts it as finished. Plain objects, no registration; a
// duration of 0 or less counts as already elapsed. Main thread only.
class Interpolator
{
public:
    Interpolator(float duration, float elapsed) : mDuration(duration), mElapsed(elapsed) {}
    virtual ~Interpolator() = default;

    // Sets the value for the elapsed time, then advances it by dt (never past the duration); true while the value
    // has not reached the end.
    virtual bool Update(float dt) = 0;
    // Runs back from the end to the start over the same duration.
    virtual void Reverse() = 0;

    bool IsRunning() const { return mRunning; }
    // Marks a blend whose time is not yet over as running, for owners that step it only while it runs: the step that
    // reaches the end then gives the end value and stops it.
    void Start() { mRunning = mElapsed < mDuration; }
    float GetDuration() const { return mDuration; }
    float GetElapsed() const { return mElapsed; }

protected:
    bool mRunning = false;
    float mDuration;
    float mElapsed;
};

class FloatInterpolator : public Interpolator
{
public:
    FloatInterpolator(float duration, float elapsed, float start, float end)
        : Interpolator(duration, elapsed), mStart(start), mEnd(end), mValue(start)
    {
    }

    bool Update(float dt) override;
    // The value becomes the end, start and end swap and the elapsed time starts again from 0.
    void Reverse() override;

    float GetValue() const { return mValue; }
    float GetStart() const { return mStart; }
    float GetEnd() const { return mEnd; }
    void SetRange(float start, float end)
    {
        mStart = start;
        mEnd = end;
    }

private:
    float mStart;
    float mEnd;
    float mValue;
};

// The same timing for a point, each component blended linearly.
class VectorInterpolator : public Interpolator
{
public:
    VectorInterpolator(float duration, float elapsed, const Vector3& start, const Vector3& end)
        : Interpolator(duration, elapsed), mStart(start), mEnd(end), mValue(start)
    {
    }

    bool Update(float dt) override;
    void Reverse() override;

    const Vector3& GetValue() const { return mValue; }

private:
    Vector3 mStart;
    Vector3 mEnd;
    Vector3 mValue;
};

// The same timing for an angle in radians, along the shorter arc: the difference from start to end is taken in
// [-pi, pi], and the value is wrapped into [0, 2 pi) after each step.
class AngleInterpolator : public Interpolator
{
public:
    AngleInterpolator(float duration, float elapsed, float start, float end)
        : Interpolator(duration, elapsed), mStart(start), mEnd(end), mValue(start)
    {
    }

    bool Update(float dt) override;
    void Reverse() override;

    float GetValue() const { return mValue; }

private:
    float mStart;
    float mEnd;
    float mValue;
};
