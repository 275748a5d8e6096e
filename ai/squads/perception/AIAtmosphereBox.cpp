/*
 * Computes how much a box of fog dims a line of sight by clipping the segment in the box's local
 * space and measuring the clipped part in world space. An attenuation of 0 stands for a clear box
 * throughout.
 */
#include "ai/squads/perception/AIAtmosphereBox.h"

#include "ai/squads/perception/AIPerception.h"
#include "core/object/AttributeTypes.h"

#include <cmath>
#include <utility>

DROVMARK_DEFINE_CLASS(AIAtmosphereBox, WorldNode)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // The default distance of 1 matches the member's initial attenuation, its reciprocal.
    DROVMARK_ATTRIBUTE(FloatAttribute, "Visibility Distance",
                       DROVMARK_ACCESSORS(GetVisibilityDistance, SetVisibilityDistance), 1.0f);
}

float AIAtmosphereBox::GetVisibilityDistance() const
{
    return IsEffectivelyZero(mAttenuation) ? 0.0f : 1.0f / mAttenuation;
}

void AIAtmosphereBox::SetVisibilityDistance(float distance)
{
    mAttenuation = IsEffectivelyZero(distance) ? 0.0f : 1.0f / distance;
}

float AIAtmosphereBox::GetAttenuation(const Vector3& a, const Vector3& b)
{
    if (IsEffectivelyZero(mAttenuation))
    {
        return 0.0f;
    }
    const Matrix4x4 inverse = GetInverseWorldTransform();
    const Vector3 la = inverse.TransformPoint(a);
    const Vector3 lb = inverse.TransformPoint(b);
    // Clip the local segment la + t (lb - la), t in [0, 1], against the slabs of the cube.
    float t0 = 0.0f;
    float t1 = 1.0f;
    const float from[3] = {la.x, la.y, la.z};
    const float delta[3] = {lb.x - la.x, lb.y - la.y, lb.z - la.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // A segment parallel to this slab would divide by zero, so it either lies between the
        // faces or misses the box.
        if (delta[axis] == 0.0f)
        {
            if (!(from[axis] >= -0.5f && from[axis] <= 0.5f))
            {
                return 0.0f;
            }
            continue;
        }
        float enter = (-0.5f - from[axis]) / delta[axis];
        float leave = (0.5f - from[axis]) / delta[axis];
        // Travel towards the negative side meets the far face first: from 2 to -2 gives 0.625 and
        // 0.375, swapped to enter at 0.375.
        if (enter > leave)
        {
            std::swap(enter, leave);
        }
        t0 = std::fmax(t0, enter);
        t1 = std::fmin(t1, leave);
        // An empty interval is a miss, and so is touching at a single point.
        if (!(t0 < t1))
        {
            return 0.0f;
        }
    }
    // The node may be scaled, so the length is taken between world points; at 0.02 per metre, 10
    // metres inside give 0.2.
    const Matrix4x4 world = GetWorldTransform();
    const Vector3 ca = world.TransformPoint(la + (lb - la) * t0);
    const Vector3 cb = world.TransformPoint(la + (lb - la) * t1);
    return mAttenuation * (cb - ca).Length();
}
