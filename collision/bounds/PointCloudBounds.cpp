/*
 * Makes one pass over the positions for the tight box and, when asked, one over the velocities for
 * the fastest speed, then moves both corners out by a single amount.
 */
#include "collision/bounds/PointCloudBounds.h"

#include <algorithm>
#include <cmath>

Box& ComputePointCloudBounds(Box& out, const PointCloud& cloud, bool useVelocities, float margin)
{
    if (cloud.mCount <= 0 || cloud.mPositions == nullptr)
    {
        out = Box::Empty;
        return out;
    }
    // Starting from the first point, not from zero, keeps the origin out of a box whose points lie
    // elsewhere.
    out.mMin = cloud.mPositions[0];
    out.mMax = cloud.mPositions[0];
    for (int i = 1; i < cloud.mCount; ++i)
    {
        const Vector3& p = cloud.mPositions[i];
        for (int axis = 0; axis < 3; ++axis)
        {
            out.mMin[axis] = std::min(out.mMin[axis], p[axis]);
            out.mMax[axis] = std::max(out.mMax[axis], p[axis]);
        }
    }
    float grow = margin;
    if (useVelocities && cloud.mVelocities != nullptr)
    {
        // Speeds below 1 never shrink the margin.
        float fastest = 1.0f;
        for (int i = 0; i < cloud.mCount; ++i)
        {
            fastest = std::max(fastest, cloud.mVelocities[i].LengthSquared());
        }
        // One root is enough, as squares were compared: a fastest velocity of (3, 4, 0) gives 25,
        // and a margin of 0.5 grows to 2.5.
        grow = margin * std::sqrt(fastest);
    }
    Vector3 g(grow, grow, grow);
    out.mMin -= g;
    out.mMax += g;
    return out;
}
