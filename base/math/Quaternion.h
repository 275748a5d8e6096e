#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"

#include <cstdint>

// Orientation quaternion: (x, y, z) the vector part, w the scalar part. Nothing here renormalises unless it says so.
//
// Its rotation matrix M(q) turns row vectors the way Rotate does: v rotated by q is v.M(q). The product a (x) b is
// the Hamilton product, and M(a (x) b) = M(b).M(a): b is applied first. Angles are radians; the fixed Euler
// convention is M = Rx(x).Ry(y).Rz(z).
struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static const Quaternion Identity;

    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    // a (x) b: vector part a.xyz x b.xyz + a.xyz b.w + b.xyz a.w, scalar part a.w b.w - a.xyz . b.xyz.
    static Quaternion Multiply(const Quaternion& a, const Quaternion& b)
    {
        return Quaternion(a.y * b.z - a.z * b.y + a.x * b.w + b.x * a.w, a.z * b.x - a.x * b.z + a.y * b.w + b.y * a.w,
                          a.x * b.y - a.y * b.x + a.z * b.w + b.z * a.w,
                          a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
    }

    // v rotated by q, as q (x) (v, 0) (x) conjugate(q). Destination may be v.
    static void Rotate(Vector3& destination, const Quaternion& q, const Vector3& v);

    // Reads elements (r, c) with r, c < 3 only; the result is not normalised.
    void FromMatrix4x4(const Matrix4x4& m);
    void FromMatrix4x3(const Matrix4x3& m);
    void FromMatrix3x3(const Matrix3x3& m);
    // A zero quaternion gives the identity; the length is divided out.
    void ToMatrix3x3(Matrix3x3& destination) const;

    // The axis need not be unit length; a zero axis gives the identity.
    void FromAxisAngle(const Vector3& axis, float angle);
    void ToAxisAngle(Vector3& axis, float& angle) const;

    // Spherical interpolation along the shorter arc; where 1 - |q1.q2| is not above the threshold the blend is
    // linear. Neither form renormalises. Destination may be q1 or q2.
    void Slerp(const Quaternion& q1, const Quaternion& q2, float t, float threshold);
    void Lerp(const Quaternion& q1, const Quaternion& q2, float t);
    // The polynomial twin of Slerp used by animation.
    void SlerpFast(const Quaternion& q1, const Quaternion& q2, float t);
    // Components stored as n in 0-65534, standing for n / 32767 - 1.
    void SlerpQuantised(const uint16_t q1[4], const uint16_t q2[4], float t);

    void Conjugate(const Quaternion& q);
    void FromEuler(float ax, float ay, float az);
    void ToEuler(float& ax, float& ay, float& az) const;
};

inline constexpr Quaternion Quaternion::Identity{0.0f, 0.0f, 0.0f, 1.0f};

// Quaternion::SlerpFast split where its polynomial splits: the dot product, the arc cosine and 1 / sin theta depend on
// the two ends alone and are computed once here; At(t) does the rest. At gives the bits SlerpFast gives (SlerpFast is
// this), so a caller that samples many times between the same two ends can keep one.
class QuaternionArc
{
public:
    QuaternionArc() = default;
    QuaternionArc(const Quaternion& from, const Quaternion& to);

    const Quaternion& GetFrom() const { return mFrom; }
    const Quaternion& GetTo() const { return mTo; }

    // Inline: it runs per sample, and a quaternion returned through a call is stored and loaded again.
    Quaternion At(float t) const
    {
        float a, b;
        if (mLinear)
        {
            a = 1.0f - t;
            b = mSign * t;
        }
        else
        {
            float sinA = Sine(t * mTheta);
            float sinB = Sine((1.0f - t) * mTheta);
            a = sinB * mInverseSin;
            b = mSign * (sinA * mInverseSin);
        }
        return Quaternion(a * mFrom.x + b * mTo.x, a * mFrom.y + b * mTo.y, a * mFrom.z + b * mTo.z,
                          a * mFrom.w + b * mTo.w);
    }

private:
    // The sine by its series.
    static float Sine(float v)
    {
        float u = v * v;
        return v * (1.0f + u * (-0.16666667f + u * (0.0083333319f + u * (-0.00019840900f +
                                                                         u * (2.7526000e-6f + u * (-2.3900000e-8f))))));
    }

    Quaternion mFrom;
    Quaternion mTo;
    // -1 when the ends lie in opposite hemispheres (the shorter arc runs to -to), else 1.
    float mSign = 1.0f;
    // 0 when the ends are close enough to blend linearly.
    float mTheta = 0.0f;
    float mInverseSin = 0.0f;
    bool mLinear = true;
};

inline bool operator==(const Quaternion& a, const Quaternion& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Quaternion& a, const Quaternion& b)
{
    return !(a == b);
}
inline Quaternion operator*(const Quaternion& a, const Quaternion& b)
{
    return Quaternion::Multiply(a, b);
}

// The angle brought into [0, 2 pi).
float WrapAngle(float angle);
// The smallest power of two not below n; 0 for 0 and for values above 2^31.
uint32_t NextPowerOfTwo(uint32_t n);
