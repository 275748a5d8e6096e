#pragma once

#include "base/math/Box.h"
#include "base/math/Vector.h"

// Inclusive on every axis: a point on a face counts as inside.
inline bool IsInsideBox(const Box& box, const Vector3& point)
{
    return point.x >= box.mMin.x && point.x <= box.mMax.x && point.y >= box.mMin.y && point.y <= box.mMax.y &&
           point.z >= box.mMin.z && point.z <= box.mMax.z;
}

inline Vector3 BoxCentre(const Box& box)
{
    return (box.mMin + box.mMax) * 0.5f;
}
