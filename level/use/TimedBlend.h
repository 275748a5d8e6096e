#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"

// The timed interpolators the use actions (vaulting, crawling, peeking, scripted sequences, climbing) share to turn,
// level and move an actor over a fixed number of seconds of simulated time. A blend is stepped once per update by its
// action; it owns nothing and never touches the actor itself. Main thread only.
//
// Timing is the one thing that must stay exact: FloatBlend, AngleBlend and Vector3Blend report the value and the
// active flag of the elapsed time before this step's seconds are added, so a blend of duration d started at elapsed 0
// delivers t = 1 in the update after elapsed has reached d. TransformBlend reports the value after adding them. The
// vault's landing test and the climbs' durations rely on that one-update difference.
//
// A duration that is not above 0 (an animation of length 0) is an instant blend: t is 1, never 0/0.

// Active flag, duration and elapsed time; a fresh blend is inactive, with duration and elapsed 1 s.
struct BlendClock
{
    bool mActive = false;
    float mDuration = 1.0f;
    float mElapsed = 1.0f;

    void Restart(float seconds);
    // elapsed / duration clamped to [0, 1]; 1 when the duration is not above 0.
    float Fraction() const;
    // active = elapsed < duration; elapsed = min(elapsed + seconds, duration).
    void Advance(float seconds);
};

// From, to and the current value; Start restarts the clock at elapsed 0 with the value at `from`.
template <typename Value>
class ValueBlend : public BlendClock
{
public:
    void Start(const Value& from, const Value& to, float seconds)
    {
        mFrom = from;
        mTo = to;
        mValue = from;
        Restart(seconds);
    }

    Value mFrom{};
    Value mTo{};
    Value mValue{};
};

class FloatBlend : public ValueBlend<float>
{
public:
    // One step; returns the value of the elapsed time before the step's seconds.
    float Step(float seconds);
};

// A heading blend in radians that turns the shorter way round; its value stays in [0, 2pi].
class AngleBlend : public FloatBlend
{
public:
    float Step(float seconds);
};

class Vector3Blend : public ValueBlend<Vector3>
{
public:
    const Vector3& Step(float seconds);
};

// Rotations by spherical interpolation, translations linearly; t is taken after the step's seconds are added.
class TransformBlend : public ValueBlend<Matrix4x4>
{
public:
    const Matrix4x4& Step(float seconds);
};
