#pragma once

#include "base/math/Vector.h"

class String;
struct Quaternion;
struct Matrix3x3;
struct Matrix4x3;

// Matrices are stored row by row and multiply row vectors on the left: p' = p.M, so A.B applies A first, then B.
// Rows 0-2 hold the images of the x, y and z axes, row 3 the translation.
//
// Functions that fill a matrix are members of the destination; builders that produce a complete matrix start from
// the identity. Products and sums are evaluated left to right in single precision: results are reproduced to the
// bit, so the order of the operations must not change.

// Shared by the matrix types: the first three floats of a stored row, and v.M for the 3x3 part of a matrix stored
// three floats a row.
inline Vector3 LoadMatrixRow3(const float* row)
{
    return Vector3(row[0], row[1], row[2]);
}
inline void StoreMatrixRow3(float* row, const Vector3& v)
{
    row[0] = v.x;
    row[1] = v.y;
    row[2] = v.z;
}
inline Vector3 TransformMatrixRows3(const float* m, const Vector3& v)
{
    return Vector3(v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
                   v.x * m[2] + v.y * m[5] + v.z * m[8]);
}

// 16 floats, element (r, c) at 4r + c. An affine matrix has column 3 = (0, 0, 0, 1).
struct alignas(16) Matrix4x4
{
    float mElements[16] = {};

    constexpr Matrix4x4() = default;
    constexpr Matrix4x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                        float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : mElements{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}
    {
    }

    static const Matrix4x4 Zero;
    static const Matrix4x4 Identity;

    float& operator()(int r, int c) { return mElements[4 * r + c]; }
    float operator()(int r, int c) const { return mElements[4 * r + c]; }
    float& operator[](int i) { return mElements[i]; }
    float operator[](int i) const { return mElements[i]; }

    Vector4 GetRow(int r) const
    {
        const float* p = &mElements[4 * r];
        return Vector4(p[0], p[1], p[2], p[3]);
    }
    void SetRow(int r, const Vector4& v)
    {
        float* p = &mElements[4 * r];
        p[0] = v.x;
        p[1] = v.y;
        p[2] = v.z;
        p[3] = v.w;
    }
    // The first three elements of a row.
    Vector3 GetRow3(int r) const { return LoadMatrixRow3(&mElements[4 * r]); }
    void SetRow3(int r, const Vector3& v) { StoreMatrixRow3(&mElements[4 * r], v); }
    Vector3 GetTranslation() const { return GetRow3(3); }

    // A.B: row i of the result is A(i,0).B0 + A(i,1).B1 + A(i,2).B2 + A(i,3).B3.
    static Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b)
    {
        Matrix4x4 c;
        for (int i = 0; i < 4; ++i)
        {
            const float* ai = &a.mElements[4 * i];
            for (int j = 0; j < 4; ++j)
            {
                c.mElements[4 * i + j] = ai[0] * b.mElements[j] + ai[1] * b.mElements[4 + j] +
                                         ai[2] * b.mElements[8 + j] + ai[3] * b.mElements[12 + j];
            }
        }
        return c;
    }

    // v.x.row0 + v.y.row1 + v.z.row2 + v.w.row3.
    Vector4 Transform(const Vector4& v) const
    {
        const float* m = mElements;
        return Vector4(
            v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13],
            v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14], v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15]);
    }
    // A point (w = 1) through the affine part: p.x.row0 + p.y.row1 + p.z.row2 + row3.
    Vector3 TransformPoint(const Vector3& p) const
    {
        const float* m = mElements;
        return Vector3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                       p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
    }
    // A direction (w = 0): the translation is not applied.
    Vector3 TransformDirection(const Vector3& d) const
    {
        const float* m = mElements;
        return Vector3(d.x * m[0] + d.y * m[4] + d.z * m[8], d.x * m[1] + d.y * m[5] + d.z * m[9],
                       d.x * m[2] + d.y * m[6] + d.z * m[10]);
    }

    // Byte-wise comparison of all 64 bytes.
    static bool Equals(const Matrix4x4& a, const Matrix4x4& b);
    static bool NotEquals(const Matrix4x4& a, const Matrix4x4& b) { return !Equals(a, b); }

    // Affine inverses; column 3 of the source is ignored and the determinant is not tested. InverseAffine goes
    // through a temporary (source may be this); InverseAffineInto writes straight into a different matrix.
    void InverseAffine(const Matrix4x4& source);
    void InverseAffineInto(Matrix4x4& destination) const;
    // General inverse; the identity when |det| < 1e-10. Source may be this.
    void Inverse(const Matrix4x4& source);

    void FromMatrix3x3(const Matrix3x3& m);
    void FromMatrix4x3(const Matrix4x3& m);
    // Overwrites the upper 3x3 only.
    void SetRotationPart(const Matrix3x3& m);
    void SetTranslation(const Vector3& t);
    void SetScale(const Vector3& s);
    void SetRotationX(float angle);
    void SetRotationY(float angle);
    void SetRotationZ(float angle);
    // Rows 0-2 only; forward is expected to be unit length.
    void SetBasisFromForward(const Vector3& forward);

    void SetPerspective(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    void SetOrthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    void GetNearFar(float& nearPlane, float& farPlane) const;
    void SetPerspectiveFov(float fovDegrees, float aspect, float nearPlane, float farPlane);
    void SetPerspectiveInverse(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    void SetOrthographicInverse(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    void SetViewport(float x, float y, float width, float height, float minDepth, float maxDepth);
    void SetPlanarShadow(const Vector3& light, const Vector4& plane);
    void SetLookAt(const Vector3& eye, const Vector3& direction, const Vector3& up);

    void Orthonormalise();
    void Interpolate(const Matrix4x4& a, const Matrix4x4& b, float t);
    void GetRowLengths(Vector3& lengths) const;
    void GetScale(Vector3& scale) const { GetRowLengths(scale); }

    // Quaternion conversions (Quaternion.cpp). FromQuaternion writes the upper 3x3 only.
    void SetRotationFromQuaternion(const Quaternion& q);
    void FromQuaternion(const Quaternion& q);
    static void Compose(const Quaternion& q, Matrix4x4& destination, const Vector3& scale, const Vector3& translation);

    bool ToString(String& text) const;
    bool FromString(const String& text);
};

inline constexpr Matrix4x4 Matrix4x4::Zero{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr Matrix4x4 Matrix4x4::Identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b)
{
    return Matrix4x4::Multiply(a, b);
}
inline bool operator==(const Matrix4x4& a, const Matrix4x4& b)
{
    return Matrix4x4::Equals(a, b);
}
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b)
{
    return Matrix4x4::NotEquals(a, b);
}

// 12 floats, element (r, c) at 3r + c: rows 0-2 rotation and scale, row 3 translation; the implied column 3 is
// (0, 0, 0, 1).
struct alignas(16) Matrix4x3
{
    float mElements[12] = {};

    constexpr Matrix4x3() = default;
    constexpr Matrix4x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                        float m22, float m30, float m31, float m32)
        : mElements{m00, m01, m02, m10, m11, m12, m20, m21, m22, m30, m31, m32}
    {
    }

    static const Matrix4x3 Zero;
    static const Matrix4x3 Identity;

    float& operator()(int r, int c) { return mElements[3 * r + c]; }
    float operator()(int r, int c) const { return mElements[3 * r + c]; }
    float& operator[](int i) { return mElements[i]; }
    float operator[](int i) const { return mElements[i]; }

    Vector3 GetRow(int r) const { return LoadMatrixRow3(&mElements[3 * r]); }
    void SetRow(int r, const Vector3& v) { StoreMatrixRow3(&mElements[3 * r], v); }
    Vector3 GetTranslation() const { return GetRow(3); }

    Vector3 TransformPoint(const Vector3& p) const
    {
        const float* m = mElements;
        return Vector3(p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
                       p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]);
    }
    Vector3 TransformDirection(const Vector3& d) const { return TransformMatrixRows3(mElements, d); }

    // B.A (B applied first): row i = b_i.x a0 + b_i.y a1 + b_i.z a2, translation = tb.x a0 + tb.y a1 + tb.z a2 + ta.
    static Matrix4x3 MultiplyPacked(const Matrix4x3& a, const Matrix4x3& b);

    void FromMatrix3x3(const Matrix3x3& m);
    void FromMatrix4x4(const Matrix4x4& m);
    // Source may be this.
    void InverseAffine(const Matrix4x3& source);
    void SetLookAt(const Vector3& eye, const Vector3& direction, const Vector3& up);
    void SetScale(const Vector3& s);
    void SetTranslation(const Vector3& t);

    // For rows 0-2 mutually orthogonal (rotation times scale).
    void Decompose(Matrix3x3& rotation, Vector3& translation, Vector3& scale) const;
    void DecomposeQuaternion(Quaternion& rotation, Vector3& translation, Vector3& scale) const;

    bool ToString(String& text) const;
    bool FromString(const String& text);
};

inline constexpr Matrix4x3 Matrix4x3::Zero{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr Matrix4x3 Matrix4x3::Identity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// A.B.
inline Matrix4x3 operator*(const Matrix4x3& a, const Matrix4x3& b)
{
    return Matrix4x3::MultiplyPacked(b, a);
}

// 9 floats, element (r, c) at 3r + c: rotation and scale only.
struct Matrix3x3
{
    float mElements[9] = {};

    constexpr Matrix3x3() = default;
    constexpr Matrix3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                        float m22)
        : mElements{m00, m01, m02, m10, m11, m12, m20, m21, m22}
    {
    }

    static const Matrix3x3 Zero;
    static const Matrix3x3 Identity;

    float& operator()(int r, int c) { return mElements[3 * r + c]; }
    float operator()(int r, int c) const { return mElements[3 * r + c]; }
    float& operator[](int i) { return mElements[i]; }
    float operator[](int i) const { return mElements[i]; }

    Vector3 GetRow(int r) const { return LoadMatrixRow3(&mElements[3 * r]); }
    void SetRow(int r, const Vector3& v) { StoreMatrixRow3(&mElements[3 * r], v); }

    static Matrix3x3 Multiply(const Matrix3x3& a, const Matrix3x3& b)
    {
        Matrix3x3 c;
        for (int i = 0; i < 3; ++i)
        {
            const float* ai = &a.mElements[3 * i];
            for (int j = 0; j < 3; ++j)
            {
                c.mElements[3 * i + j] =
                    ai[0] * b.mElements[j] + ai[1] * b.mElements[3 + j] + ai[2] * b.mElements[6 + j];
            }
        }
        return c;
    }
    Vector3 Transform(const Vector3& v) const { return TransformMatrixRows3(mElements, v); }

    void FromMatrix4x4(const Matrix4x4& m);
    void SetRotationX(float angle);
    void SetRotationY(float angle);
    void SetRotationZ(float angle);
    void SetScale(const Vector3& s);
    // Adjugate over determinant, with no test of the determinant. Source may be this.
    void Inverse(const Matrix3x3& source);
    // The rotation turning unit vector a into unit vector b.
    void SetRotationFromTo(const Vector3& a, const Vector3& b);
    // The same rotation under the name the renderer uses.
    void FromRotationBetween(const Vector3& from, const Vector3& to) { SetRotationFromTo(from, to); }

    // Euler angles (Quaternion.cpp). The fixed convention is M = Rx(x).Ry(y).Rz(z); the orders 0-5 are those of
    // FromEulerOrder, and an order outside 0-5 writes nothing.
    void ToEuler(float& x, float& y, float& z) const;
    void ToEulerOrder(float& x, float& y, float& z, int order) const;
    void FromEulerOrder(int order, float x, float y, float z);
};

inline constexpr Matrix3x3 Matrix3x3::Zero{0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr Matrix3x3 Matrix3x3::Identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

inline Matrix3x3 operator*(const Matrix3x3& a, const Matrix3x3& b)
{
    return Matrix3x3::Multiply(a, b);
}

// The 2D counterpart of Matrix4x3: rows (m0, m1) and (m2, m3) rotation and scale, (m4, m5) translation.
struct Matrix3x2
{
    float mElements[6] = {};

    constexpr Matrix3x2() = default;
    constexpr Matrix3x2(float m0, float m1, float m2, float m3, float m4, float m5) : mElements{m0, m1, m2, m3, m4, m5}
    {
    }

    static const Matrix3x2 Identity;

    float& operator[](int i) { return mElements[i]; }
    float operator[](int i) const { return mElements[i]; }

    void SetRotation(float angle);
};

inline constexpr Matrix3x2 Matrix3x2::Identity{1, 0, 0, 1, 0, 0};
