/*
 * Builds, inverts, combines, splits and prints matrices that multiply row vectors, so rows 0 to 2
 * hold the images of the axes and row 3 the translation. View space has x to the side, y forwards
 * and z up; the projections keep depth in clip y and height in clip z, and SetViewport swaps them
 * into screen order. Look-at, projection and viewport are meant to be applied in that sequence.
 * The 4x4 and 4x3 layouts share the inversion and text helpers through a row stride. The inverses
 * finish their results before storing them, so a matrix can be inverted onto itself.
 */
#include "base/math/Matrix.h"

#include "base/containers/Characters.h"
#include "base/containers/String.h"
#include "base/math/Quaternion.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// One unit in the last place above the float nearest pi / 180.
constexpr float kDegreesToRadians = 0.017453294f;
// Stops the build when an edited literal rounds to another float, since angles converted with it
// depend on its last bit.
static_assert(std::bit_cast<uint32_t>(kDegreesToRadians) == 0x3C8EFA36);

// The affine inverse of rows R0-R2 and translation T, written into the 3x3 part and translation of the destination
// (given as a row stride so that both matrix layouts share it). Column 3 of a 4x4 source plays no part.
void InvertAffine(const Vector3& r0, const Vector3& r1, const Vector3& r2, const Vector3& t, float* out, int stride)
{
    // The cross products are the cofactors of the 3x3 part and become the columns of the inverse.
    // The determinant is not tested: a singular source gives infinities or NaNs. For a uniform
    // scale of 2 with translation (4, 0, 0), c0 is (4, 0, 0), the determinant is 8, the diagonal
    // becomes 0.5 and the new translation (-2, 0, 0).
    Vector3 c0 = Vector3::Cross(r1, r2);
    Vector3 c1 = Vector3::Cross(r2, r0);
    Vector3 c2 = Vector3::Cross(r0, r1);
    float inverseDet = 1.0f / Vector3::Dot(c2, r2);
    Vector3 i0 = Vector3(c0.x, c1.x, c2.x) * inverseDet;
    Vector3 i1 = Vector3(c0.y, c1.y, c2.y) * inverseDet;
    Vector3 i2 = Vector3(c0.z, c1.z, c2.z) * inverseDet;
    // Undoing a transform subtracts t before the inverse 3x3 part is applied, which leaves minus t
    // times that part as the translation row.
    Vector3 i3 = -(i0 * t.x + i1 * t.y + i2 * t.z);
    // The four rows are complete before the first store, so `out` may belong to the matrix the
    // inputs came from.
    const Vector3* rows[4] = {&i0, &i1, &i2, &i3};
    for (int r = 0; r < 4; ++r)
    {
        out[stride * r + 0] = rows[r]->x;
        out[stride * r + 1] = rows[r]->y;
        out[stride * r + 2] = rows[r]->z;
    }
}

bool IsDigitOrPoint(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// The text form: one bracketed group per column, holding that column's elements from row 0 down.
void WriteColumns(String& text, const float* elements, int rowStride, int columns)
{
    // Storage is by rows but the text is by columns: with a row stride of 4 the first group holds
    // elements 0, 4, 8 and 12, with a stride of 3 elements 0, 3, 6 and 9.
    text.Clear();
    for (int c = 0; c < columns; ++c)
    {
        text += '[';
        for (int r = 0; r < 4; ++r)
        {
            if (r > 0)
            {
                text += ' ';
            }
            text += String(elements[rowStride * r + c]);
        }
        text += ']';
    }
}

// Reads the groups written by WriteColumns into a matrix already set to the identity. Elements read before a failure
// stay stored.
bool ReadColumns(const String& text, float* elements, int rowStride, int columns)
{
    const char* s = text.GetText();
    int length = text.GetLength();
    int i = 0;
    for (int c = 0; c < columns; ++c)
    {
        // Opening brackets are optional, so bare numbers parted by blanks also read. Between the
        // numbers of one group just blanks are skipped; a comma or an early bracket ends the read
        // with false.
        while (i < length && (IsBlank(s[i]) || s[i] == '['))
        {
            ++i;
        }
        for (int r = 0; r < 4; ++r)
        {
            while (i < length && IsBlank(s[i]))
            {
                ++i;
            }
            if (i >= length)
            {
                return false;
            }
            // The null end pointer means strtod does not report where it stopped, so the scan
            // below has to step over the same token itself.
            elements[rowStride * r + c] = float(std::strtod(s + i, nullptr));
            // The number's token: sign, digits and points, an exponent, then blanks.
            int start = i;
            if (s[i] == '+' || s[i] == '-')
            {
                if (++i >= length)
                {
                    return false;
                }
            }
            while (i < length && IsDigitOrPoint(s[i]))
            {
                ++i;
            }
            if (i < length && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D'))
            {
                if (++i >= length)
                {
                    return false;
                }
                if (s[i] == '+' || s[i] == '-')
                {
                    if (++i >= length)
                    {
                        return false;
                    }
                }
                while (i < length && s[i] >= '0' && s[i] <= '9')
                {
                    ++i;
                }
            }
            // No character was consumed, so no number starts here. The element has already been
            // overwritten with whatever strtod returned.
            if (i == start)
            {
                return false;
            }
            while (i < length && IsBlank(s[i]))
            {
                ++i;
            }
        }
        while (i < length && (IsBlank(s[i]) || s[i] == ']'))
        {
            ++i;
        }
    }
    // Leftover text is a failure even though the elements are stored. A 4x4 text read as 4x3 fills
    // its three columns and returns false; a 4x3 text read as 4x4 runs out at the fourth group and
    // returns false with that column still from the identity.
    return i == length;
}

void SetIdentity3x3(float* m)
{
    std::memcpy(m, Matrix3x3::Identity.mElements, sizeof(Matrix3x3::Identity.mElements));
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// Matrix4x4

bool Matrix4x4::Equals(const Matrix4x4& a, const Matrix4x4& b)
{
    // A comparison of bits, not of values: 0.0 and -0.0 differ, while a NaN matches a NaN of the
    // same bits.
    return std::memcmp(a.mElements, b.mElements, sizeof(a.mElements)) == 0;
}

void Matrix4x4::InverseAffine(const Matrix4x4& source)
{
    Matrix4x4 result;
    source.InverseAffineInto(result);
    *this = result;
}

void Matrix4x4::InverseAffineInto(Matrix4x4& destination) const
{
    InvertAffine(GetRow3(0), GetRow3(1), GetRow3(2), GetRow3(3), destination.mElements, 4);
    // Column 3 is set, not derived, so the result is an inverse just for sources whose own column
    // 3 is 0, 0, 0, 1. Projections need Inverse instead.
    destination(0, 3) = 0.0f;
    destination(1, 3) = 0.0f;
    destination(2, 3) = 0.0f;
    destination(3, 3) = 1.0f;
}

// Expands the determinant over pairs of rows: the twelve 2x2 determinants below serve both the
// full determinant and the sixteen cofactors, and they cover column 3 too.
void Matrix4x4::Inverse(const Matrix4x4& source)
{
    const float* a = source.mElements;
    // 2x2 sub-determinants of rows 0-1 (s) and rows 2-3 (c).
    float s0 = a[0] * a[5] - a[4] * a[1];
    float s1 = a[0] * a[6] - a[4] * a[2];
    float s2 = a[0] * a[7] - a[4] * a[3];
    float s3 = a[1] * a[6] - a[5] * a[2];
    float s4 = a[1] * a[7] - a[5] * a[3];
    float s5 = a[2] * a[7] - a[6] * a[3];
    float c5 = a[10] * a[15] - a[14] * a[11];
    float c4 = a[9] * a[15] - a[13] * a[11];
    float c3 = a[9] * a[14] - a[13] * a[10];
    float c2 = a[8] * a[15] - a[12] * a[11];
    float c1 = a[8] * a[14] - a[12] * a[10];
    float c0 = a[8] * a[13] - a[12] * a[9];
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The limit is absolute, so small scales count as singular as well: a uniform scale of 0.0001
    // has a determinant of 1e-12 and yields the identity, with no sign to the caller.
    if (std::fabs(det) < 1e-10f)
    {
        *this = Identity;
        return;
    }
    float k = 1.0f / det;
    // `a` may point into this very matrix, so the elements are collected in a local until the last
    // one has been read.
    Matrix4x4 b;
    float* o = b.mElements;
    o[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * k;
    o[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k;
    o[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * k;
    o[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k;
    o[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k;
    o[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * k;
    o[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k;
    o[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * k;
    o[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * k;
    o[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k;
    o[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * k;
    o[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k;
    o[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k;
    o[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * k;
    o[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k;
    o[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * k;
    *this = b;
}

void Matrix4x4::FromMatrix3x3(const Matrix3x3& m)
{
    *this = Identity;
    SetRotationPart(m);
}

void Matrix4x4::FromMatrix4x3(const Matrix4x3& m)
{
    // The added column is 0, 0, 0, 1, which keeps w at 1 for points.
    for (int r = 0; r < 4; ++r)
    {
        SetRow(r, Vector4(m.GetRow(r), r == 3 ? 1.0f : 0.0f));
    }
}

// Row 3 is not written, so a translation set earlier survives.
void Matrix4x4::SetRotationPart(const Matrix3x3& m)
{
    for (int r = 0; r < 3; ++r)
    {
        SetRow3(r, m.GetRow(r));
    }
}

void Matrix4x4::SetTranslation(const Vector3& t)
{
    *this = Identity;
    SetRow3(3, t);
}

void Matrix4x4::SetScale(const Vector3& s)
{
    *this = Identity;
    (*this)(0, 0) = s.x;
    (*this)(1, 1) = s.y;
    (*this)(2, 2) = s.z;
}

// Row 1 is (0, c, s), so a positive angle, in radians, turns y towards z. SetRotationY turns z
// towards x and SetRotationZ turns x towards y. The three replace the whole matrix, translation
// included.
void Matrix4x4::SetRotationX(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    *this = Identity;
    (*this)(1, 1) = c;
    (*this)(1, 2) = s;
    (*this)(2, 1) = -s;
    (*this)(2, 2) = c;
}

void Matrix4x4::SetRotationY(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    *this = Identity;
    (*this)(0, 0) = c;
    (*this)(0, 2) = -s;
    (*this)(2, 0) = s;
    (*this)(2, 2) = c;
}

void Matrix4x4::SetRotationZ(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    *this = Identity;
    (*this)(0, 0) = c;
    (*this)(0, 1) = s;
    (*this)(1, 0) = -s;
    (*this)(1, 1) = c;
}

void Matrix4x4::SetBasisFromForward(const Vector3& d)
{
    // Both candidates are perpendicular to d. Taking the one with the larger of d.y and d.z keeps
    // its length away from zero; for d along x the second gives (0, d.x, 0).
    Vector3 side = std::fabs(d.y) < std::fabs(d.z) ? Vector3(-d.z, 0.0f, d.x) : Vector3(-d.y, d.x, 0.0f);
    side.Normalise();
    SetRow3(0, side);
    // Stored as given, so d must have unit length for the rows to be orthonormal. Row 3 keeps its
    // old contents.
    SetRow3(1, d);
    SetRow3(2, Vector3::Cross(side, d));
}

// Clip w is the view-space y, the distance forwards, and clip y over w runs from -1 at n to 1 at
// f. With n = 1 and f = 3, element (1, 1) is 2 and (3, 1) is -3: y = 1 gives -1 / 1 and y = 3
// gives 3 / 3.
void Matrix4x4::SetPerspective(float l, float r, float b, float t, float n, float f)
{
    *this = Zero;
    (*this)(0, 0) = 2.0f * n / (r - l);
    (*this)(1, 0) = (r + l) / (l - r);
    (*this)(1, 2) = (t + b) / (b - t);
    (*this)(1, 3) = 1.0f;
    (*this)(2, 2) = 2.0f * n / (t - b);
    // The finite formulas would overflow in 2 * f * n here. Their limits for growing f are 1 and
    // -2n, so depth becomes 1 - 2n / y and approaches 1 without reaching it.
    if (f >= FLT_MAX)
    {
        // Infinite far plane.
        (*this)(1, 1) = 1.0f;
        (*this)(3, 1) = -2.0f * n;
    }
    else
    {
        (*this)(1, 1) = (f + n) / (f - n);
        (*this)(3, 1) = 2.0f * f * n / (n - f);
    }
}

// Maps the box to -1 to 1 on each axis with w left at 1, and with depth in y as in SetPerspective.
void Matrix4x4::SetOrthographic(float l, float r, float b, float t, float n, float f)
{
    *this = Zero;
    (*this)(0, 0) = 2.0f / (r - l);
    (*this)(1, 1) = 2.0f / (f - n);
    (*this)(2, 2) = 2.0f / (t - b);
    (*this)(3, 0) = -(r + l) / (r - l);
    (*this)(3, 1) = -(f + n) / (f - n);
    (*this)(3, 2) = -(t + b) / (t - b);
    (*this)(3, 3) = 1.0f;
}

void Matrix4x4::GetNearFar(float& nearPlane, float& farPlane) const
{
    const Matrix4x4& m = *this;
    // Element (3, 3) tells the two projections apart: SetOrthographic stores 1 there and
    // SetPerspective 0.
    if (std::fabs(m(3, 3)) >= 0.01f)
    {
        nearPlane = (m(3, 1) + 1.0f) / -m(1, 1);
        farPlane = (m(3, 1) - 1.0f) / -m(1, 1);
    }
    else
    {
        // Solves the two depth elements of SetPerspective for n and f. For n = 1 and f = 3, q is 2
        // and (3, 1) is -3, giving -3 / -3 = 1 and -3 / -1 = 3.
        float q = std::fabs(m(1, 1)) / std::fabs(m(1, 3));
        nearPlane = m(3, 1) / (-q - 1.0f);
        farPlane = m(3, 1) / (1.0f - q);
    }
}

void Matrix4x4::SetPerspectiveFov(float fovDegrees, float aspect, float nearPlane, float farPlane)
{
    // The angle spans the full height, hence the half; aspect is width over height. At 90 degrees
    // t equals nearPlane.
    float t = nearPlane * std::tan(fovDegrees * 0.5f * kDegreesToRadians);
    float r = t * aspect;
    SetPerspective(-r, r, -t, t, nearPlane, farPlane);
}

// The inverse of SetPerspective's finite-far form for the same six arguments, written out
// directly. Clip w returns as y through (3, 1), and column 3 rebuilds w, so the result needs a
// divide by w.
void Matrix4x4::SetPerspectiveInverse(float l, float r, float b, float t, float n, float f)
{
    *this = Zero;
    (*this)(0, 0) = (r - l) / (2.0f * n);
    (*this)(1, 3) = (n - f) / (2.0f * f * n);
    (*this)(2, 2) = (t - b) / (2.0f * n);
    (*this)(3, 0) = (r + l) / (2.0f * n);
    (*this)(3, 1) = 1.0f;
    (*this)(3, 2) = (t + b) / (2.0f * n);
    (*this)(3, 3) = (f + n) / (2.0f * f * n);
}

// Undoes SetOrthographic for the same arguments: half extents on the diagonal, box centre in row
// 3.
void Matrix4x4::SetOrthographicInverse(float l, float r, float b, float t, float n, float f)
{
    *this = Zero;
    (*this)(0, 0) = (r - l) / 2.0f;
    (*this)(1, 1) = (f - n) / 2.0f;
    (*this)(2, 2) = (t - b) / 2.0f;
    (*this)(3, 0) = (r + l) / 2.0f;
    (*this)(3, 1) = (f + n) / 2.0f;
    (*this)(3, 2) = (t + b) / 2.0f;
    (*this)(3, 3) = 1.0f;
}

// Takes clip x, y (depth) and z (height) to screen x, y and depth. Height is negated because
// screen y grows downwards: with y = 0 and h = 480, clip z = 1 lands on 0 and -1 on 480. The
// offsets sit in row 3 and scale with w, so the matrix also works before the divide by w.
void Matrix4x4::SetViewport(float x, float y, float w, float h, float z0, float z1)
{
    *this = Zero;
    (*this)(0, 0) = w / 2.0f;
    (*this)(3, 0) = x + w / 2.0f;
    (*this)(2, 1) = -h / 2.0f;
    (*this)(3, 1) = y + h / 2.0f;
    (*this)(1, 2) = (z1 - z0) / 2.0f;
    (*this)(3, 2) = z0 + (z1 - z0) / 2.0f;
    (*this)(3, 3) = 1.0f;
}

// Projects points from a point light onto the plane: p becomes k * p - (p . plane) * light, to be
// divided by w. With the plane z = 0 and the light at (0, 0, 10), k is 10 and the point (1, 0, 5)
// gives (10, 0, 0, 5), that is (2, 0, 0). Points on the plane stay put.
void Matrix4x4::SetPlanarShadow(const Vector3& light, const Vector4& plane)
{
    float k = plane.x * light.x + plane.y * light.y + plane.z * light.z + plane.w;
    const float n[4] = {plane.x, plane.y, plane.z, plane.w};
    const float l[4] = {light.x, light.y, light.z, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            (*this)(i, j) = i == j ? k - n[i] * l[j] : -(n[i] * l[j]);
        }
    }
}

void Matrix4x4::SetLookAt(const Vector3& eye, const Vector3& direction, const Vector3& up)
{
    Matrix4x3 m;
    m.SetLookAt(eye, direction, up);
    FromMatrix4x3(m);
}

// Gram-Schmidt in row order: row 0 keeps its direction, and rows 1 and 2 give up what they share
// with earlier rows. Lengths are divided by unchecked, so the three rows must be linearly
// independent. Row 3 is not touched.
void Matrix4x4::Orthonormalise()
{
    Vector3 r0 = GetRow3(0);
    Vector3 r1 = GetRow3(1);
    Vector3 r2 = GetRow3(2);
    auto divideByLength = [](Vector3& v)
    {
        float length = v.Length();
        v = Vector3(v.x / length, v.y / length, v.z / length);
    };
    divideByLength(r0);
    // The projection is a plain dot product just because r0 already has unit length; the same
    // holds for r1 below.
    r1 = r1 - r0 * Vector3::Dot(r1, r0);
    divideByLength(r1);
    float d0 = Vector3::Dot(r2, r0);
    float d1 = Vector3::Dot(r2, r1);
    r2 = r2 - r0 * d0 - r1 * d1;
    divideByLength(r2);
    SetRow3(0, r0);
    SetRow3(1, r1);
    SetRow3(2, r2);
}

void Matrix4x4::Interpolate(const Matrix4x4& a, const Matrix4x4& b, float t)
{
    Quaternion qa, qb, q;
    qa.FromMatrix4x4(a);
    qb.FromMatrix4x4(b);
    q.Slerp(qa, qb, t, 0.0f);
    // Computed before this matrix is overwritten, since a or b may be this matrix.
    Vector3 translation = a.GetTranslation() * (1.0f - t) + b.GetTranslation() * t;
    *this = Identity;
    FromQuaternion(q);
    SetRow3(3, translation);
}

void Matrix4x4::GetRowLengths(Vector3& lengths) const
{
    // These are the scale factors when scaling is applied before rotation. Lengths carry no sign,
    // so a mirror goes unnoticed; Matrix4x3::Decompose reports it.
    lengths = Vector3(GetRow3(0).Length(), GetRow3(1).Length(), GetRow3(2).Length());
}

bool Matrix4x4::ToString(String& text) const
{
    WriteColumns(text, mElements, 4, 4);
    return true;
}

bool Matrix4x4::FromString(const String& text)
{
    *this = Identity;
    return ReadColumns(text, mElements, 4, 4);
}

// ---------------------------------------------------------------------------------------------------------------------
// Matrix4x3

Matrix4x3 Matrix4x3::MultiplyPacked(const Matrix4x3& a, const Matrix4x3& b)
{
    // Applies b first and then a. With b a translation by (1, 0, 0) and a a scale of 2, row 3
    // becomes (2, 0, 0): the origin moves to 1 and is then doubled.
    Vector3 a0 = a.GetRow(0), a1 = a.GetRow(1), a2 = a.GetRow(2), ta = a.GetRow(3);
    Matrix4x3 c;
    for (int i = 0; i < 3; ++i)
    {
        Vector3 bi = b.GetRow(i);
        c.SetRow(i, a0 * bi.x + a1 * bi.y + a2 * bi.z);
    }
    Vector3 tb = b.GetRow(3);
    c.SetRow(3, a0 * tb.x + a1 * tb.y + a2 * tb.z + ta);
    return c;
}

void Matrix4x3::FromMatrix3x3(const Matrix3x3& m)
{
    // Both layouts keep three floats per row, so one block copy fills rows 0 to 2.
    std::memcpy(mElements, m.mElements, sizeof(m.mElements));
    SetRow(3, Vector3::Zero);
}

void Matrix4x3::FromMatrix4x4(const Matrix4x4& m)
{
    // Column 3 is dropped, so a projection does not survive the conversion.
    for (int r = 0; r < 4; ++r)
    {
        SetRow(r, m.GetRow3(r));
    }
}

void Matrix4x3::InverseAffine(const Matrix4x3& source)
{
    Matrix4x3 result;
    InvertAffine(source.GetRow(0), source.GetRow(1), source.GetRow(2), source.GetRow(3), result.mElements, 3);
    *this = result;
}

// Puts the eye at the origin with the side, forward and up axes as x, y and z. `up` need not be
// perpendicular or of unit length, as v is rebuilt from s and f, but it must not be parallel to
// direction. With the eye at (0, -5, 0) looking along y, the world origin lands at y = 5.
void Matrix4x3::SetLookAt(const Vector3& eye, const Vector3& direction, const Vector3& up)
{
    Vector3 f = direction;
    f.Normalise();
    Vector3 s = Vector3::Cross(f, up);
    s.Normalise();
    Vector3 v = Vector3::Cross(s, f);
    v.Normalise();
    SetRow(0, Vector3(s.x, f.x, v.x));
    SetRow(1, Vector3(s.y, f.y, v.y));
    SetRow(2, Vector3(s.z, f.z, v.z));
    SetRow(3, Vector3(-Vector3::Dot(eye, s), -Vector3::Dot(eye, f), -Vector3::Dot(eye, v)));
}

void Matrix4x3::SetScale(const Vector3& s)
{
    *this = Identity;
    (*this)(0, 0) = s.x;
    (*this)(1, 1) = s.y;
    (*this)(2, 2) = s.z;
}

void Matrix4x3::SetTranslation(const Vector3& t)
{
    *this = Identity;
    SetRow(3, t);
}

// Row r of the source equals scale[r] times row r of the rotation. The rows are not made
// perpendicular, so any shear stays in the rotation part.
void Matrix4x3::Decompose(Matrix3x3& rotation, Vector3& translation, Vector3& scale) const
{
    translation = GetRow(3);
    for (int r = 0; r < 3; ++r)
    {
        Vector3 row = GetRow(r);
        float squared = row.LengthSquared();
        // A zero row has no direction to recover: it stays zero with scale 0, which avoids
        // dividing by zero.
        if (squared != 0.0f)
        {
            scale[r] = std::sqrt(squared);
            row = Vector3(row.x / scale[r], row.y / scale[r], row.z / scale[r]);
        }
        else
        {
            scale[r] = 0.0f;
        }
        rotation.SetRow(r, row);
    }
    // A mirror: negate it all, so that the rotation is proper and the scale carries the reflection.
    const float* m = rotation.mElements;
    float det =
        m[6] * (m[1] * m[5] - m[2] * m[4]) + m[7] * (m[2] * m[3] - m[0] * m[5]) + m[8] * (m[0] * m[4] - m[1] * m[3]);
    // Negating three rows flips the sign of the determinant. A diagonal of (-2, 3, 4) first splits
    // into (-1, 1, 1) and (2, 3, 4), then ends as (1, -1, -1) and (-2, -3, -4), whose product is
    // unchanged.
    if (det < 0.0f)
    {
        for (float& e : rotation.mElements)
        {
            e = -e;
        }
        scale = -scale;
    }
}

void Matrix4x3::DecomposeQuaternion(Quaternion& rotation, Vector3& translation, Vector3& scale) const
{
    Matrix3x3 m;
    // Scale and reflection must be out of the matrix first, since a quaternion describes a pure
    // rotation.
    Decompose(m, translation, scale);
    rotation.FromMatrix3x3(m);
}

bool Matrix4x3::ToString(String& text) const
{
    WriteColumns(text, mElements, 3, 3);
    return true;
}

bool Matrix4x3::FromString(const String& text)
{
    *this = Identity;
    return ReadColumns(text, mElements, 3, 3);
}

// ---------------------------------------------------------------------------------------------------------------------
// Matrix3x3

void Matrix3x3::FromMatrix4x4(const Matrix4x4& m)
{
    for (int r = 0; r < 3; ++r)
    {
        SetRow(r, m.GetRow3(r));
    }
}

void Matrix3x3::SetRotationX(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    SetIdentity3x3(mElements);
    (*this)(1, 1) = c;
    (*this)(1, 2) = s;
    (*this)(2, 1) = -s;
    (*this)(2, 2) = c;
}

void Matrix3x3::SetRotationY(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    SetIdentity3x3(mElements);
    (*this)(0, 0) = c;
    (*this)(0, 2) = -s;
    (*this)(2, 0) = s;
    (*this)(2, 2) = c;
}

void Matrix3x3::SetRotationZ(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    SetIdentity3x3(mElements);
    (*this)(0, 0) = c;
    (*this)(0, 1) = s;
    (*this)(1, 0) = -s;
    (*this)(1, 1) = c;
}

void Matrix3x3::SetScale(const Vector3& s)
{
    *this = Zero;
    (*this)(0, 0) = s.x;
    (*this)(1, 1) = s.y;
    (*this)(2, 2) = s.z;
}

void Matrix3x3::Inverse(const Matrix3x3& source)
{
    const float* m = source.mElements;
    // Copies of the nine elements, so the source may be this matrix. The inverse is the transposed
    // cofactors over the determinant, which has no zero test here, unlike Matrix4x4::Inverse.
    float a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    float k = 1.0f / (g * (b * f - c * e) + h * (c * d - a * f) + i * (a * e - b * d));
    *this = Matrix3x3((e * i - f * h) * k, (c * h - b * i) * k, (b * f - c * e) * k, (f * g - d * i) * k,
                      (a * i - c * g) * k, (c * d - a * f) * k, (d * h - e * g) * k, (b * g - a * h) * k,
                      (a * e - b * d) * k);
}

// The rotation that takes a to b as row vectors. Both must have unit length, because e is used as
// the cosine of the angle between them.
void Matrix3x3::SetRotationFromTo(const Vector3& a, const Vector3& b)
{
    Vector3 v = Vector3::Cross(a, b);
    float e = Vector3::Dot(a, b);
    // v . v equals 1 - e * e and shrinks to nothing as e nears 1 or -1, where h would lose its
    // precision or divide by zero.
    if (std::fabs(e) <= 0.999999f)
    {
        float h = (1.0f - e) / Vector3::Dot(v, v);
        float hvx = h * v.x;
        float hvz = h * v.z;
        float hvxy = hvx * v.y;
        float hvxz = hvx * v.z;
        float hvyz = hvz * v.y;
        *this = Matrix3x3(hvx * v.x + e, hvxy + v.z, hvxz - v.y, hvxy - v.z, h * v.y * v.y + e, hvyz + v.x, hvxz + v.y,
                          hvyz - v.x, hvz * v.z + e);
        return;
    }
    // Nearly parallel or opposite: reflect twice, through the axis of a's smallest component.
    Vector3 x = Vector3::Zero;
    Vector3 absolute(std::fabs(a.x), std::fabs(a.y), std::fabs(a.z));
    // The axis least aligned with a keeps both u and w well away from zero length, even when b is
    // -a, so c1 and c2 stay finite.
    if (absolute.x <= absolute.y && absolute.x <= absolute.z)
    {
        x.x = 1.0f;
    }
    else if (absolute.y <= absolute.z)
    {
        x.y = 1.0f;
    }
    else
    {
        x.z = 1.0f;
    }
    Vector3 u = x - a;
    Vector3 w = x - b;
    float c1 = 2.0f / Vector3::Dot(u, u);
    float c2 = 2.0f / Vector3::Dot(w, w);
    // The first reflection takes a to the axis, the second takes the axis to b, and two
    // reflections make a rotation. For a = (1, 0, 0) and b = (-1, 0, 0) the axis is y, c1 and c2
    // are 1, c3 is 0, and the diagonal becomes (-1, -1, 1), a half turn about z.
    float c3 = c1 * c2 * Vector3::Dot(u, w);
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            (*this)(r, c) = (r == c ? 1.0f : 0.0f) - c1 * u[c] * u[r] - c2 * w[c] * w[r] + c3 * w[c] * u[r];
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Matrix3x2

void Matrix3x2::SetRotation(float angle)
{
    // The same c, s, -s, c block as SetRotationZ, with the remaining two elements cleared.
    float c = std::cos(angle);
    float s = std::sin(angle);
    *this = Matrix3x2(c, s, -s, c, 0.0f, 0.0f);
}
