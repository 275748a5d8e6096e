/*
 * Builds joint frames and holds a joint's rotation inside a swing and a twist limit. The basis
 * builders normalise the forward direction and cross it with the hint, replacing inputs too short
 * to give a direction. LimitSwing goes first: it corrects the rotation and returns the twist that
 * is left without swing, which LimitTwist measures before turning that same rotation.
 */
#include "anim/ragdoll/RagdollFrame.h"

#include "base/math/Quaternion.h"

#include <cmath>

namespace
{
constexpr float kShortestDirection = 0.001f;
constexpr float kShortestHintSquared = 0.000001f;

// The direction divided by its length, or the fallback when it is shorter than kShortestDirection.
Vector3 UnitOr(const Vector3& v, const Vector3& fallback)
{
    float length = v.Length();
    // Negated so that a NaN length, which fails the comparison, takes the fallback as well.
    if (!(length >= kShortestDirection))
    {
        return fallback;
    }
    return Vector3(v.x / length, v.y / length, v.z / length);
}

Matrix4x4 FromRows(const Vector3& x, const Vector3& y, const Vector3& z)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetRow3(0, x);
    m.SetRow3(1, y);
    m.SetRow3(2, z);
    return m;
}
} // namespace

float AcosClamped(float x)
{
    constexpr float kPi = 3.14159265f;
    // Rounding can push the cosine of two unit vectors just past the range, to 1.0000001 for
    // example, where std::acos gives NaN.
    if (x <= -1.0f)
    {
        return kPi;
    }
    if (x >= 1.0f)
    {
        return 0.0f;
    }
    return std::acos(x);
}

Matrix4x4 BasisFromForwardUp(const Vector3& hint, const Vector3& forward)
{
    Vector3 z = UnitOr(forward, Vector3(0.0f, 0.0f, 1.0f));
    Vector3 h = hint.LengthSquared() < kShortestHintSquared ? Vector3(0.0f, 1.0f, 0.0f) : hint;
    // The hint is not normalised, so its length counts here too: one of length 0.002 at 20 degrees
    // to Z gives about 0.0007 and takes the fallback.
    Vector3 x = UnitOr(Vector3::Cross(h, z), Vector3(1.0f, 0.0f, 0.0f));
    return FromRows(x, Vector3::Cross(z, x), z);
}

Matrix4x4 BasisFromForwardSide(const Vector3& hint, const Vector3& forward)
{
    Vector3 z = UnitOr(forward, Vector3(0.0f, 0.0f, 1.0f));
    Vector3 h = hint.LengthSquared() < kShortestHintSquared ? Vector3(1.0f, 0.0f, 0.0f) : hint;
    // The part of the hint along Z drops out: Z (0, 0, 1) with hint (1, 0, 1) gives Y (0, 1, 0)
    // and then X (1, 0, 0).
    Vector3 y = UnitOr(Vector3::Cross(z, h), Vector3(0.0f, 1.0f, 0.0f));
    return FromRows(Vector3::Cross(y, z), y, z);
}

Matrix4x4 FrameFromForwardSide(const Vector3& hint, const Vector3& forward, const Vector3& origin)
{
    Matrix4x4 frame = BasisFromForwardSide(hint, forward);
    frame.SetRow3(3, origin);
    return frame;
}

Matrix4x4 RotationAboutAxis(const Vector3& axis, float angle)
{
    Quaternion q;
    q.FromAxisAngle(axis, angle);
    Matrix4x4 m;
    m.SetRotationFromQuaternion(q);
    return m;
}

Matrix4x4 LimitSwing(Matrix4x4& rotation, float swingLimit)
{
    Vector3 z = rotation.GetRow3(2);
    float swing = AcosClamped(z.z);
    if (!(swing > 0.0f))
    {
        return rotation;
    }
    float across = std::sqrt(z.x * z.x + z.y * z.y);
    // Z opposite to (0, 0, 1) leaves (0, 0, 1) x Z without a direction: any axis in the XY plane undoes the swing.
    Vector3 axis = across > 0.0f ? Vector3(-z.y / across, z.x / across, 0.0f) : Vector3(1.0f, 0.0f, 0.0f);
    // Has to be taken before the rotation is corrected, since a turn by -swing removes the whole
    // swing only from the unmodified matrix.
    Matrix4x4 twist = rotation * RotationAboutAxis(axis, -swing);
    if (swing > swingLimit)
    {
        // A swing of 1.2 with a limit of 0.5 turns by -0.7 and keeps 0.5 in the same direction.
        rotation = rotation * RotationAboutAxis(axis, swingLimit - swing);
    }
    return twist;
}

void LimitTwist(Matrix4x4& rotation, const Matrix4x4& twist, float twistLimit)
{
    float angle = AcosClamped(twist(0, 0));
    // The arc cosine only covers 0 to pi; the Y entry of the X row supplies the sign.
    if (twist(0, 1) < 0.0f)
    {
        angle = -angle;
    }
    float turn;
    if (angle > twistLimit)
    {
        turn = twistLimit - angle;
    }
    else if (angle < -twistLimit)
    {
        // An angle of -0.8 with a limit of 0.5 gives a turn of 0.3, back to -0.5.
        turn = -twistLimit - angle;
    }
    else
    {
        return;
    }
    Matrix4x4 about;
    about.SetRotationZ(turn);
    // Multiplying on the left leaves the Z row as it was, so a swing already limited does not
    // change.
    rotation = about * rotation;
}

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Matrix4x4& m)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!std::isfinite(m[i]))
        {
            return false;
        }
    }
    return true;
}
