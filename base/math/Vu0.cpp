/*
 * Gives plain floating-point versions of vector-unit routines: normalising, classifying a box
 * against the clip volume and fast quaternion interpolation. Both BoxClipCodes forms end in the
 * float one, which gathers OutCode results over eight corners. SlerpQuantised unpacks its input
 * and goes through SlerpFast to QuaternionArc, whose constructor does the work that does not
 * depend on t.
 */
#include "base/math/Vu0.h"

#include "base/math/Quaternion.h"

#include <cfloat>
#include <cmath>

namespace
{
// A coordinate exactly on the limit counts as inside. For example (3, -5, 0) with w = 2 gives 1 +
// 8 = 9.
int OutCode(float x, float y, float z, float w)
{
    float limit = std::fabs(w);
    int code = 0;
    code |= x > limit ? 1 : 0;
    code |= x < -limit ? 2 : 0;
    code |= y > limit ? 4 : 0;
    code |= y < -limit ? 8 : 0;
    code |= z > limit ? 16 : 0;
    code |= z < -limit ? 32 : 0;
    return code;
}

void NormaliseXyz(Vector4& v)
{
    float s = v.x * v.x + v.y * v.y + v.z * v.z;
    // The unit's reciprocal square root of 0 is the largest finite float, so a zero vector stays zero.
    float r = s == 0.0f ? FLT_MAX : 1.0f / std::sqrt(s);
    v.x *= r;
    v.y *= r;
    v.z *= r;
}
} // namespace

void NormaliseRows3(Vector4& a, Vector4& b, Vector4& c)
{
    NormaliseXyz(a);
    NormaliseXyz(b);
    NormaliseXyz(c);
}

void BoxClipCodes(const Vector3& a, const Vector3& b, const Matrix4x4& m, float guardX, float guardY, int& allOutside,
                  int& anyOutside, int& anyOutsideGuard)
{
    const Vector3 corners[8] = {
        {b.x, b.y, b.z}, {b.x, b.y, a.z}, {b.x, a.y, b.z}, {b.x, a.y, a.z},
        {a.x, b.y, b.z}, {a.x, b.y, a.z}, {a.x, a.y, b.z}, {a.x, a.y, a.z},
    };
    // The AND starts with all six bits set, and a bit survives only if every corner has it. Codes
    // 1 and 5 give all = 1 and any = 5. An AND of 0 does not prove the box visible, as its corners
    // may lie beyond different planes.
    int all = 0x3F, any = 0, guard = 0;
    for (const Vector3& p : corners)
    {
        Vector4 q = m.Transform(Vector4(p, 1.0f));
        int code = OutCode(q.x, q.y, q.z, q.w);
        all &= code;
        any |= code;
        // Only x and y are scaled while w stays, so a factor of 0.5 doubles the limit: x = 3 with
        // w = 2 is outside, but 1.5 is not.
        guard |= OutCode(q.x * guardX, q.y * guardY, q.z, q.w);
    }
    allOutside = all;
    anyOutside = any;
    anyOutsideGuard = guard;
}

void BoxClipCodes(const int32_t minimum[3], const int32_t maximum[3], const Matrix4x4& toClip, float guardX,
                  float guardY, int& allOutside, int& anyOutside, int& anyOutsideGuard)
{
    // Above 2^24 a float cannot hold every integer, so large coordinates are rounded: 16777217
    // becomes 16777216.
    Vector3 a(static_cast<float>(minimum[0]), static_cast<float>(minimum[1]), static_cast<float>(minimum[2]));
    Vector3 b(static_cast<float>(maximum[0]), static_cast<float>(maximum[1]), static_cast<float>(maximum[2]));
    BoxClipCodes(a, b, toClip, guardX, guardY, allOutside, anyOutside, anyOutsideGuard);
}

QuaternionArc::QuaternionArc(const Quaternion& from, const Quaternion& to) : mFrom(from), mTo(to)
{
    float d = Quaternion::Dot(from, to);
    // A quaternion and its negative are the same rotation, so a negative dot product is met with a
    // sign that takes the shorter way round.
    mSign = d < 0.0f ? -1.0f : 1.0f;
    float c = std::fabs(d);
    // Nearly equal inputs skip the angle, where 1 / mTheta would grow without bound. This also
    // catches a c rounded above 1, whose square root below would be of a negative number. mTheta
    // and mInverseSin are not computed in this case.
    mLinear = c >= 0.99999f;
    if (!mLinear)
    {
        // Arc cosine after Abramowitz and Stegun, 1 / sin by a series in theta.
        mTheta = std::sqrt(1.0f - c) * (1.5707288f + c * (-0.2121144f + c * (0.074261f + c * (-0.0187293f))));
        float u = mTheta * mTheta;
        // For c = 0.5, mTheta is about 1.0472 (pi / 3) and this gives about 1.1547, which is 1 /
        // sin(pi / 3).
        mInverseSin = 1.0f / mTheta +
                      mTheta * (0.16666667f +
                                u * (0.019444445f + u * (0.0020502645f + u * (0.00020998677f + u * 2.1336045e-5f))));
    }
}

void Quaternion::SlerpFast(const Quaternion& q1, const Quaternion& q2, float t)
{
    *this = QuaternionArc(q1, q2).At(t);
}

void Quaternion::SlerpQuantised(const uint16_t q1[4], const uint16_t q2[4], float t)
{
    // Maps 0 to -1, 32767 to about 0 and 65534 to about 1. The unpacked quaternions are not
    // normalised again.
    const float scale = 1.0f / 32767.0f;
    Quaternion a(float(q1[0]) * scale - 1.0f, float(q1[1]) * scale - 1.0f, float(q1[2]) * scale - 1.0f,
                 float(q1[3]) * scale - 1.0f);
    Quaternion b(float(q2[0]) * scale - 1.0f, float(q2[1]) * scale - 1.0f, float(q2[2]) * scale - 1.0f,
                 float(q2[3]) * scale - 1.0f);
    SlerpFast(a, b, t);
}
