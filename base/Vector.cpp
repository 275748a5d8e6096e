#include "base/Vector.h"

#include <cfloat>

namespace
{
// The reciprocal square root of 0 counts as the largest finite float, so a zero vector stays zero.
float ReciprocalSqrt(float s)
{
    return s == 0.0f ? FLT_MAX : 1.0f / std::sqrt(s);
}
} // namespace

Vector2& Vector2::Normalise()
{
    float r = ReciprocalSqrt(x * x + y * y);
    x *= r;
    y *= r;
    return *this;
}

Vector3& Vector3::Normalise()
{
    float r = ReciprocalSqrt(x * x + y * y + z * z);
    x *= r;
    y *= r;
    z *= r;
    return *this;
}
