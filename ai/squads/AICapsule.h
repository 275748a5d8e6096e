#pragma once

#include "base/math/Vector.h"

// A tapered capsule: a zone around a line of fire or a threat region that friendly characters keep out of. Its
// radius grows linearly from the start radius at the start to the end radius at the end, and spheres of those radii
// cap its ends. Made all zero.
struct AICapsule
{
    Vector3 mStart;
    Vector3 mEnd;
    float mStartRadius = 0.0f;
    float mEndRadius = 0.0f;

    AICapsule() = default;
    AICapsule(const Vector3& start, const Vector3& end, float startRadius, float endRadius)
        : mStart(start), mEnd(end), mStartRadius(startRadius), mEndRadius(endRadius)
    {
    }

    // Inside or on the surface.
    bool Contains(const Vector3& point) const;
    // The unit direction in which the point leaves the capsule soonest: straight back along the axis for a point on
    // the axis ahead of the start, away from the axis for one beside it, away from the start for one behind it.
    Vector3 GetExitDirection(const Vector3& point) const;
};
