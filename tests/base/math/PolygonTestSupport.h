#pragma once

#include "base/containers/Array.h"
#include "base/math/Vector.h"

#include <initializer_list>
#include <vector>

// A polygon's points as the engine takes them, and back as a vector for comparisons.
inline Array<Vector3> Polygon(std::initializer_list<Vector3> points)
{
    Array<Vector3> result;
    for (const Vector3& p : points)
    {
        result.Add(p);
    }
    return result;
}

inline std::vector<Vector3> Points(const Array<Vector3>& array)
{
    return std::vector<Vector3>(array.begin(), array.end());
}
