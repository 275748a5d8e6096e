/*
 * Grows, transforms, measures and reads axis-aligned boxes, and fits spheres to points. Box growth
 * compares one axis at a time and can start from Box::Empty, whose reversed limits let the first
 * value set both minimum and maximum. The two matrix types share one template that reaches the
 * elements through a lambda. MinimumEnclosing recurses over a pointer array, gets the sphere
 * through its support points from the functions for two, three and four points, and finds the next
 * point to add with DistanceToPoint.
 */
#include "base/math/Box.h"

#include "base/containers/String.h"
#include "base/files/Stream.h"
#include "base/math/Matrix.h"

#include <cmath>
#include <cstdio>

namespace
{

// The enclosing box of the eight transformed corners without forming them: per output axis, each input axis adds the
// smaller of its two products to the minimum and the larger to the maximum. `element(i, j)` is column j of row i. The
// sums are kept in locals and the choice made without a branch: the signs of the products follow the matrix, which a
// predictor cannot guess, and the result may not be written through while the box is still read.
template <typename Element>
Box TransformedBounds(const Box& box, const Vector3& translation, Element element)
{
    // Both limits start at the translation. For an x range of 1 to 3, an element of -2 and a
    // translation of 10, the products are -2 and -6, so the axis ends at 4 to 8 when the other
    // elements are 0.
    float low[3] = {translation.x, translation.y, translation.z};
    float high[3] = {translation.x, translation.y, translation.z};
    for (int j = 0; j < 3; ++j)
    {
        for (int i = 0; i < 3; ++i)
        {
            float a = element(i, j);
            float e = a * box.mMin[i];
            float f = a * box.mMax[i];
            bool less = e < f;
            low[j] += less ? e : f;
            high[j] += less ? f : e;
        }
    }
    return Box(Vector3(low[0], low[1], low[2]), Vector3(high[0], high[1], high[2]));
}

Box TransformedBounds(const Box& box, const Matrix4x3& m)
{
    return TransformedBounds(box, m.GetTranslation(), [&m](int i, int j) { return m(i, j); });
}

Box TransformedBounds(const Box& box, const Matrix4x4& m)
{
    return TransformedBounds(box, m.GetTranslation(), [&m](int i, int j) { return m(i, j); });
}

float LargestDistanceSquared(const Vector3& centre, const Vector3* const* points, int count)
{
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        Vector3 d = *points[i] - centre;
        float d2 = Vector3::Dot(d, d);
        if (i == 0 || d2 > largest)
        {
            largest = d2;
        }
    }
    return largest;
}

} // namespace

void Box::Extend(const Box& other)
{
    if (!other.IsValid())
    {
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (other.mMin[i] <= mMin[i])
        {
            mMin[i] = other.mMin[i];
        }
        if (other.mMax[i] >= mMax[i])
        {
            mMax[i] = other.mMax[i];
        }
    }
}

void Box::SetFromPoints(const Array<Vector3>& points)
{
    *this = Empty;
    // Without points the box stays Empty, and so invalid. Both limits are tested without an else,
    // because the first point has to set both.
    for (const Vector3& p : points)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (p[i] <= mMin[i])
            {
                mMin[i] = p[i];
            }
            if (p[i] >= mMax[i])
            {
                mMax[i] = p[i];
            }
        }
    }
}

void Box::ExtendBySphere(const Sphere& sphere)
{
    for (int i = 0; i < 3; ++i)
    {
        // A sphere of radius 0 still counts as a point: Sphere::Zero takes in the origin.
        float low = sphere.mCentre[i] - sphere.mRadius;
        float high = sphere.mCentre[i] + sphere.mRadius;
        if (low <= mMin[i])
        {
            mMin[i] = low;
        }
        if (high >= mMax[i])
        {
            mMax[i] = high;
        }
    }
}

void Box::GetCorners(Vector3 corners[8]) const
{
    for (int i = 0; i < 8; ++i)
    {
        // Corner 0 is mMin and corner 7 is mMax; corner 5, binary 101, is (max.x, min.y, max.z).
        corners[i] = Vector3((i & 1) ? mMax.x : mMin.x, (i & 2) ? mMax.y : mMin.y, (i & 4) ? mMax.z : mMin.z);
    }
}

float Box::DistanceSquared(const Vector3& p) const
{
    // FLT_MAX keeps a box that holds nothing from winning a search for the nearest box.
    if (!IsValid())
    {
        return FLT_MAX;
    }
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Stays 0 while p is within the limits of this axis, so a point inside gets 0 in total.
        // For a box from 0 to 1 on each axis and p = (3, 0.5, -2) the sum is 4 + 0 + 4 = 8.
        float d = 0.0f;
        if (p[i] < mMin[i])
        {
            d = mMin[i] - p[i];
        }
        else if (mMax[i] < p[i])
        {
            d = p[i] - mMax[i];
        }
        sum += d * d;
    }
    return sum;
}

Vector3 Box::NearestCorner(const Vector3& p) const
{
    // The half of the box that p falls in decides the corner, axis by axis; a value exactly at the
    // centre takes the maximum.
    Vector3 centre = (mMin + mMax) * 0.5f;
    Vector3 corner;
    for (int i = 0; i < 3; ++i)
    {
        corner[i] = p[i] < centre[i] ? mMin[i] : mMax[i];
    }
    return corner;
}

float Box::MaxDistanceSquared(const Vector3& p) const
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // The larger square per axis leads to the farthest corner: for limits 0 and 1 and p at 3,
        // the squares are 9 and 4, and 9 is added.
        float toMin = p[i] - mMin[i];
        float toMax = p[i] - mMax[i];
        float a = toMin * toMin;
        float b = toMax * toMax;
        sum += a < b ? b : a;
    }
    return sum;
}

void Box::Transform(const Matrix4x3& m)
{
    // The template sorts each pair of products, which would put reversed limits in order and make
    // an empty box come out valid.
    if (IsValid())
    {
        *this = TransformedBounds(*this, m);
    }
}

void Box::Transform(const Matrix4x4& m)
{
    if (IsValid())
    {
        *this = TransformedBounds(*this, m);
    }
}

void Box::ExtendByTransformed(const Box& other, const Matrix4x4& m)
{
    if (!other.IsValid())
    {
        return;
    }
    // The result is complete before this box is written, so other may be this same box.
    Box t = TransformedBounds(other, m);
    // Selects rather than branches, for the reason TransformedBounds has.
    for (int i = 0; i < 3; ++i)
    {
        mMin[i] = t.mMin[i] < mMin[i] ? t.mMin[i] : mMin[i];
        mMax[i] = t.mMax[i] > mMax[i] ? t.mMax[i] : mMax[i];
    }
}

namespace
{
// Shared by ToText and FromText, so that what one writes the other can read. Six decimals are
// kept: 0.0000001 is written as 0.000000 and comes back as 0.
const char kBoxTextFormat[] = "(%f, %f, %f) - (%f, %f, %f)";
} // namespace

bool Box::ToText(String& out) const
{
    out.Format(kBoxTextFormat, static_cast<double>(mMin.x), static_cast<double>(mMin.y), static_cast<double>(mMin.z),
               static_cast<double>(mMax.x), static_cast<double>(mMax.y), static_cast<double>(mMax.z));
    return true;
}

bool Box::FromText(const String& text)
{
    // Scanning stops at the first mismatch, with the earlier members already overwritten. The
    // closing parenthesis follows the sixth number and so does not affect the result.
    return std::sscanf(text.GetText(), kBoxTextFormat, &mMin.x, &mMin.y, &mMin.z, &mMax.x, &mMax.y, &mMax.z) == 6;
}

Stream& Box::Read(Stream& s)
{
    return s.ReadFloat(mMin.x).ReadFloat(mMin.y).ReadFloat(mMin.z).ReadFloat(mMax.x).ReadFloat(mMax.y).ReadFloat(
        mMax.z);
}

Sphere Sphere::FromTwoPoints(const Vector3& a, const Vector3& b)
{
    // Half the way from a to b is both the step to the centre and the radius; equal points give
    // radius 0.
    Vector3 h = (b - a) * 0.5f;
    return Sphere(a + h, h.Length());
}

Sphere Sphere::FromThreePoints(const Vector3& a, const Vector3& b, const Vector3& c)
{
    Vector3 edgeB = b - a;
    Vector3 edgeC = c - a;
    Vector3 n = Vector3::Cross(edgeB, edgeC);
    // The squared length of the normal, which is four times the squared area of the triangle and 0
    // for collinear points.
    float nn = Vector3::Dot(n, n);
    float bb = Vector3::Dot(edgeB, edgeB);
    float cc = Vector3::Dot(edgeC, edgeC);
    // The threshold compares an area with a squared length; it is kept as it is on purpose.
    float longest = bb < cc ? cc : bb;
    float limit = 0.001f * longest;
    // The lower bound catches coincident points: with a limit of 0 the test below would be 0 < 0,
    // and the code would go on to divide by 0.
    if (limit < 1e-6f)
    {
        limit = 1e-6f;
    }
    if (std::fabs(2.0f * nn) < limit)
    {
        // The centroid sphere reaches to the farthest point, so it still holds the three, but it
        // need not pass through them.
        Vector3 centre = (a + b + c) * 0.33333334f;
        const Vector3* points[3] = {&a, &b, &c};
        return Sphere(centre, std::sqrt(LargestDistanceSquared(centre, points, 3)));
    }
    Vector3 nb = Vector3::Cross(n, edgeB);
    Vector3 cn = Vector3::Cross(edgeC, n);
    float den = 2.0f * nn;
    // The centre relative to a. With edges (2, 0, 0) and (0, 2, 0), nn is 16, nb is (0, 8, 0), cn
    // is (8, 0, 0) and den is 32, which gives (1, 1, 0).
    Vector3 offset((cc * nb.x + bb * cn.x) / den, (cc * nb.y + bb * cn.y) / den, (cc * nb.z + bb * cn.z) / den);
    return Sphere(a + offset, offset.Length());
}

Sphere Sphere::FromFourPoints(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
{
    Vector3 edgeB = b - a;
    Vector3 edgeC = c - a;
    Vector3 edgeD = d - a;
    Vector3 cd = Vector3::Cross(edgeC, edgeD);
    // Six times the signed volume of the tetrahedron. The sign depends on the order of the points,
    // hence the fabs in the test; in the offset it cancels out.
    float det = Vector3::Dot(edgeB, cd);
    float bb = Vector3::Dot(edgeB, edgeB);
    float cc = Vector3::Dot(edgeC, edgeC);
    float dd = Vector3::Dot(edgeD, edgeD);
    float longest = bb < cc ? cc : bb;
    if (longest < dd)
    {
        longest = dd;
    }
    float limit = 0.001f * longest;
    if (limit < 1e-6f)
    {
        limit = 1e-6f;
    }
    if (std::fabs(2.0f * det) < limit)
    {
        Vector3 centre = (a + b + c + d) * 0.25f;
        const Vector3* points[4] = {&a, &b, &c, &d};
        return Sphere(centre, std::sqrt(LargestDistanceSquared(centre, points, 4)));
    }
    Vector3 bc = Vector3::Cross(edgeB, edgeC);
    Vector3 db = Vector3::Cross(edgeD, edgeB);
    float den = 2.0f * det;
    Vector3 offset((dd * bc.x + cc * db.x + bb * cd.x) / den, (dd * bc.y + cc * db.y + bb * cd.y) / den,
                   (dd * bc.z + cc * db.z + bb * cd.z) / den);
    return Sphere(a + offset, offset.Length());
}

// Welzl's algorithm with move-to-front. The recursion is at most five levels deep: each level adds one support
// point, and four support points fix the sphere.
Sphere Sphere::MinimumEnclosing(const Vector3** points, int count, int support)
{
    if (support < 0)
    {
        support = 0;
    }
    Sphere s = Zero;
    switch (support)
    {
        case 0:
            break;
        case 1:
            s = Sphere(*points[-1], 0.0f);
            break;
        case 2:
            s = FromTwoPoints(*points[-1], *points[-2]);
            break;
        case 3:
            s = FromThreePoints(*points[-1], *points[-2], *points[-3]);
            break;
        default:
            return FromFourPoints(*points[-1], *points[-2], *points[-3], *points[-4]);
    }
    // On entry s covers the support points alone; after step i it is meant to cover points 0 to i
    // as well. With no support the start is Zero, and the first point away from the origin
    // replaces it with a sphere of radius 0.
    for (int i = 0; i < count; ++i)
    {
        if (s.DistanceToPoint(*points[i]) > 0.0f)
        {
            // A point outside must lie on the boundary of the new sphere. It moves to the front
            // and the ones before it shift up: P, Q, R with R outside becomes R, P, Q.
            for (int j = i; j > 0; --j)
            {
                const Vector3* moved = points[j];
                points[j] = points[j - 1];
                points[j - 1] = moved;
            }
            // Seen from points + 1, the moved point is points[-1] and the older support points
            // follow at -2 and below. Only the i points already visited are tried again.
            s = MinimumEnclosing(points + 1, i, support + 1);
        }
    }
    return s;
}

bool Sphere::Extend(const Vector3& p)
{
    Vector3 v = p - mCentre;
    float d2 = Vector3::Dot(v, v);
    // Past this test d2 is greater than 0, so the division by d below is defined.
    if (!(mRadius * mRadius < d2))
    {
        return false;
    }
    float d = std::sqrt(d2);
    // u is the surface point towards p and h is half the gap. Centre 0, radius 1 and p at 5 give h
    // = 2, so centre 2 and radius 3: the far side stays at -1.
    Vector3 u = v * (mRadius / d);
    Vector3 h = (v - u) * 0.5f;
    mCentre += h;
    mRadius += h.Length();
    return true;
}

float Sphere::DistanceToPoint(const Vector3& p) const
{
    Vector3 v = p - mCentre;
    float d2 = Vector3::Dot(v, v);
    if (d2 < mRadius * mRadius)
    {
        return 0.0f;
    }
    return std::sqrt(d2) - mRadius;
}
