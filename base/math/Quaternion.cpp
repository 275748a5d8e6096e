/*
 * Converts rotations between quaternions, matrices, axis-angle pairs and Euler angles, and blends
 * quaternions. Matrices of the smaller shapes are widened to 4x4 so that one routine extracts the
 * quaternion, and one helper computes the nine rotation elements for the conversions the other
 * way. Reading fixed-order Euler angles from a quaternion goes through a 3x3 matrix. The six-order
 * pair uses the same order numbers in both directions. Two scalar helpers for angle wrapping and
 * power-of-two rounding close the code.
 */
#include "base/math/Quaternion.h"

#include <cmath>

namespace
{
// Returned by value, so the callers can assign it to *this even when *this is q1 or q2.
Quaternion Blend(float a, const Quaternion& q1, float b, const Quaternion& q2)
{
    return Quaternion(a * q1.x + b * q2.x, a * q1.y + b * q2.y, a * q1.z + b * q2.z, a * q1.w + b * q2.w);
}

// One outer Euler angle; the negative branch negates both arguments.
float Atan2(float y, float x, bool positive)
{
    // Negating both arguments turns the result by half a turn, which cancels a negative cosine
    // shared by y and x.
    return positive ? std::atan2(y, x) : std::atan2(-y, -x);
}

float Hypot(float a, float b)
{
    return std::sqrt(a * a + b * b);
}
} // namespace

void Quaternion::Rotate(Vector3& destination, const Quaternion& q, const Vector3& v)
{
    // The conjugate equals the inverse only for a unit q; a q of length 2 also makes v four times
    // as long. The product is complete before destination is written.
    Quaternion r = Multiply(Multiply(q, Quaternion(v.x, v.y, v.z, 0.0f)), Quaternion(-q.x, -q.y, -q.z, q.w));
    destination = Vector3(r.x, r.y, r.z);
}

void Quaternion::FromMatrix4x4(const Matrix4x4& m)
{
    // For a rotation matrix these are the squares of w, x, y and z. They sum to 1, so the largest
    // is at least 1/4 and the division by its root below stays well conditioned. A half turn about
    // x has the diagonal (1, -1, -1), giving 0, 1, 0, 0, so x is chosen.
    float candidates[4] = {
        (1.0f + m(0, 0) + m(1, 1) + m(2, 2)) / 4.0f, // w
        (1.0f + m(0, 0) - m(1, 1) - m(2, 2)) / 4.0f, // x
        (1.0f - m(0, 0) + m(1, 1) - m(2, 2)) / 4.0f, // y
        (1.0f - m(0, 0) - m(1, 1) + m(2, 2)) / 4.0f, // z
    };
    int chosen = 0;
    for (int i = 1; i < 4; ++i)
    {
        if (candidates[i] > candidates[chosen])
        {
            chosen = i;
        }
    }
    float component = std::sqrt(candidates[chosen]);
    float k = 1.0f / (4.0f * component);
    switch (chosen)
    {
        case 0:
            w = component;
            // For a unit quaternion m(1, 2) - m(2, 1) is 4wx, and k is 1 / (4w), which leaves x.
            // The other cases work alike: sums of mirrored elements give products such as 4xy,
            // differences give those with w. The chosen component comes out positive, which fixes
            // the sign between q and -q.
            x = (m(1, 2) - m(2, 1)) * k;
            y = (m(2, 0) - m(0, 2)) * k;
            z = (m(0, 1) - m(1, 0)) * k;
            break;
        case 1:
            x = component;
            y = (m(0, 1) + m(1, 0)) * k;
            z = (m(0, 2) + m(2, 0)) * k;
            w = (m(1, 2) - m(2, 1)) * k;
            break;
        case 2:
            y = component;
            x = (m(0, 1) + m(1, 0)) * k;
            z = (m(1, 2) + m(2, 1)) * k;
            w = (m(2, 0) - m(0, 2)) * k;
            break;
        default:
            z = component;
            x = (m(0, 2) + m(2, 0)) * k;
            y = (m(1, 2) + m(2, 1)) * k;
            w = (m(0, 1) - m(1, 0)) * k;
            break;
    }
}

void Quaternion::FromMatrix4x3(const Matrix4x3& m)
{
    Matrix4x4 wide;
    wide.FromMatrix4x3(m);
    FromMatrix4x4(wide);
}

void Quaternion::FromMatrix3x3(const Matrix3x3& m)
{
    Matrix4x4 wide;
    wide.FromMatrix3x3(m);
    FromMatrix4x4(wide);
}

namespace
{
// The nine rotation elements of q, row by row; the length of q is divided out.
void QuaternionRotation(const Quaternion& q, float out[9])
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    float n = x * x + y * y + z * z + w * w;
    // Dividing by n makes the length irrelevant: (0, 0, 2, 0) has n = 4 and s = 0.5, so out[0] = 1
    // - 0.5 * 4 = -1, as for (0, 0, 1, 0). With s = 0 only the ones on the diagonal remain.
    float s = n == 0.0f ? 0.0f : 2.0f / n;
    out[0] = 1.0f - s * (y * y + z * z);
    out[1] = s * (x * y + w * z);
    out[2] = s * (x * z - w * y);
    out[3] = s * (x * y - w * z);
    out[4] = 1.0f - s * (x * x + z * z);
    out[5] = s * (y * z + w * x);
    out[6] = s * (x * z + w * y);
    out[7] = s * (y * z - w * x);
    out[8] = 1.0f - s * (x * x + y * y);
}
} // namespace

void Quaternion::ToMatrix3x3(Matrix3x3& destination) const
{
    QuaternionRotation(*this, destination.mElements);
}

// Passes only rows 0 to 2 on, so row 3 keeps its translation; SetRotationFromQuaternion assigns
// Identity beforehand to clear it.
void Matrix4x4::FromQuaternion(const Quaternion& q)
{
    float r[9];
    QuaternionRotation(q, r);
    for (int i = 0; i < 3; ++i)
    {
        SetRow3(i, Vector3(r[3 * i], r[3 * i + 1], r[3 * i + 2]));
    }
}

void Matrix4x4::SetRotationFromQuaternion(const Quaternion& q)
{
    *this = Identity;
    FromQuaternion(q);
}

void Matrix4x4::Compose(const Quaternion& q, Matrix4x4& destination, const Vector3& scale, const Vector3& translation)
{
    destination.FromQuaternion(q);
    for (int r = 0; r < 3; ++r)
    {
        // Scaling whole rows puts the scale before the rotation for row vectors: a point is scaled
        // along its own axes, then rotated, then moved by row 3.
        destination.SetRow3(r, destination.GetRow3(r) * scale[r]);
    }
    destination.SetRow3(3, translation);
}

void Quaternion::FromAxisAngle(const Vector3& axis, float angle)
{
    float squared = Vector3::Dot(axis, axis);
    if (!(squared > 0.0f))
    {
        *this = Identity;
        return;
    }
    float half = angle / 2.0f;
    // The axis is normalised in the same factor as the sine: axis (0, 0, 2) with angle pi gives 1
    // / 2, hence v = (0, 0, 1) and w near 0.
    Vector3 v = axis * (std::sin(half) / std::sqrt(squared));
    *this = Quaternion(v.x, v.y, v.z, std::cos(half));
}

void Quaternion::ToAxisAngle(Vector3& axis, float& angle) const
{
    // Rounding can push w just past 1, where acos would return NaN; such values give angle 0.
    angle = std::fabs(w) < 1.0f ? 2.0f * std::acos(w) : 0.0f;
    float s = x * x + y * y + z * z;
    // Tests the squared length, so a vector part shorter than about 0.001 yields the zero axis,
    // which FromAxisAngle turns into the identity.
    if (s > 1e-6f)
    {
        float length = std::sqrt(s);
        axis = Vector3(x / length, y / length, z / length);
    }
    else
    {
        axis = Vector3::Zero;
    }
}

void Quaternion::Slerp(const Quaternion& q1, const Quaternion& q2, float t, float threshold)
{
    float d = Dot(q1, q2);
    // q2 and -q2 are the same rotation; negating the weight of q2 takes the shorter arc.
    bool flip = d <= 0.0f;
    if (flip)
    {
        d = -d;
    }
    float a, b;
    // Keeps sinTheta away from 0, and with a threshold of 0 or more also keeps a d rounded above 1
    // out of acos. For a dot product of -0.5 and t = 0.5, d is 0.5, theta is pi/3 and both weights
    // are 0.577, b then negated.
    if (1.0f - d > threshold)
    {
        float theta = std::acos(d);
        float sinTheta = std::sin(theta);
        a = std::sin((1.0f - t) * theta) / sinTheta;
        b = std::sin(t * theta) / sinTheta;
    }
    else
    {
        a = 1.0f - t;
        b = t;
    }
    *this = Blend(a, q1, flip ? -b : b, q2);
}

void Quaternion::Lerp(const Quaternion& q1, const Quaternion& q2, float t)
{
    float weight = Dot(q1, q2) <= 0.0f ? -t : t;
    *this = Blend(1.0f - t, q1, weight, q2);
}

void Quaternion::Conjugate(const Quaternion& q)
{
    *this = Quaternion(-q.x, -q.y, -q.z, q.w);
}

void Quaternion::FromEuler(float ax, float ay, float az)
{
    // Expands the product qz (x) qy (x) qx of the single-axis half-angle quaternions, which
    // applies x first, as M = Rx.Ry.Rz does.
    float sa = std::sin(ax / 2.0f), ca = std::cos(ax / 2.0f);
    float sb = std::sin(ay / 2.0f), cb = std::cos(ay / 2.0f);
    float sc = std::sin(az / 2.0f), cc = std::cos(az / 2.0f);
    x = sa * cb * cc - ca * sb * sc;
    y = ca * sb * cc + sa * cb * sc;
    z = ca * cb * sc - sa * sb * cc;
    w = ca * cb * cc + sa * sb * sc;
}

void Quaternion::ToEuler(float& ax, float& ay, float& az) const
{
    Matrix3x3 m;
    ToMatrix3x3(m);
    m.ToEuler(ax, ay, az);
}

void Matrix3x3::ToEuler(float& x, float& y, float& z) const
{
    const Matrix3x3& m = *this;
    float s = -m(0, 2);
    // Rounding may leave the sine slightly outside [-1, 1], where asin returns NaN.
    s = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
    y = std::asin(s);
    if (std::cos(y) > 1.9073486e-6f)
    {
        x = std::atan2(m(1, 2), m(2, 2));
        z = std::atan2(m(0, 1), m(0, 0));
    }
    else
    {
        // With y at a quarter turn, x and z turn about the same axis and only their combination is
        // determined. x is set to 0 and z, read from row 1, carries all of it.
        x = 0.0f;
        z = std::atan2(-m(1, 0), m(1, 1));
    }
}

// In each order one element holds the sine of the middle angle, negated or not, and the Hypot of
// two others its cosine. The outer angles come from element pairs that share that cosine as a
// factor. An order outside 0-5 leaves x, y and z as they were.
void Matrix3x3::ToEulerOrder(float& x, float& y, float& z, int order) const
{
    const Matrix3x3& m = *this;
    // The middle angle lies in [-pi/2, pi/2]; its single-precision cosine is negative only at the float nearest
    // +-pi/2, where both arguments of the outer arc tangents change sign.
    switch (order)
    {
        case 0:
        {
            y = std::atan2(m(2, 0), Hypot(m(2, 1), m(2, 2)));
            bool positive = std::cos(y) > 0.0f;
            z = Atan2(-m(1, 0), m(0, 0), positive);
            x = Atan2(-m(2, 1), m(2, 2), positive);
            break;
        }
        case 1:
        {
            z = std::atan2(-m(1, 0), Hypot(m(1, 1), m(1, 2)));
            bool positive = std::cos(z) > 0.0f;
            y = Atan2(m(2, 0), m(0, 0), positive);
            x = Atan2(m(1, 2), m(1, 1), positive);
            break;
        }
        case 2:
        {
            x = std::atan2(-m(2, 1), Hypot(m(0, 1), m(1, 1)));
            bool positive = std::cos(x) > 0.0f;
            y = Atan2(m(2, 0), m(2, 2), positive);
            z = Atan2(m(0, 1), m(1, 1), positive);
            break;
        }
        case 3:
        {
            z = std::atan2(m(0, 1), Hypot(m(1, 1), m(2, 1)));
            bool positive = std::cos(z) > 0.0f;
            y = Atan2(-m(0, 2), m(0, 0), positive);
            x = Atan2(-m(2, 1), m(1, 1), positive);
            break;
        }
        case 4:
        {
            x = std::atan2(m(1, 2), Hypot(m(0, 2), m(2, 2)));
            bool positive = std::cos(x) > 0.0f;
            z = Atan2(-m(1, 0), m(1, 1), positive);
            y = Atan2(-m(0, 2), m(2, 2), positive);
            break;
        }
        case 5:
        {
            y = std::atan2(-m(0, 2), Hypot(m(1, 2), m(2, 2)));
            bool positive = std::cos(y) > 0.0f;
            x = Atan2(m(1, 2), m(2, 2), positive);
            z = Atan2(m(0, 1), m(0, 0), positive);
            break;
        }
        default:
            break;
    }
}

void Matrix3x3::FromEulerOrder(int order, float x, float y, float z)
{
    Matrix3x3 rx, ry, rz;
    rx.SetRotationX(x);
    ry.SetRotationY(y);
    rz.SetRotationZ(z);
    // The leftmost factor acts first on row vectors, so order 0 turns about z, then y, then x. An
    // unknown order leaves the matrix unchanged.
    switch (order)
    {
        case 0:
            *this = rz * ry * rx;
            break;
        case 1:
            *this = ry * rz * rx;
            break;
        case 2:
            *this = rz * rx * ry;
            break;
        case 3:
            *this = rx * rz * ry;
            break;
        case 4:
            *this = ry * rx * rz;
            break;
        case 5:
            *this = rx * ry * rz;
            break;
        default:
            break;
    }
}

float WrapAngle(float angle)
{
    const float twoPi = 6.2831855f;
    if (angle >= 0.0f)
    {
        return std::fmod(angle, twoPi);
    }
    float r = std::fmod(-angle, twoPi);
    if (r > 0.0f)
    {
        r = twoPi - r;
        // For -1 the result is 5.2831855, but for -1e-9 the subtraction rounds back to twoPi,
        // which lies outside the range.
        if (r == twoPi)
        {
            r = 0.0f;
        }
    }
    return r;
}

uint32_t NextPowerOfTwo(uint32_t n)
{
    // Subtracting first keeps exact powers: 8 becomes 7, whose bits are already filled, and
    // returns 8, while 9 becomes 8, fills to 15 and returns 16. For 0 the subtraction wraps to all
    // ones and the final addition wraps back to 0.
    uint32_t v = n - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}
