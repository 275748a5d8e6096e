/*
 * Builds small triangle meshes and their packed BSP records, and answers segment and sphere
 * queries over the same meshes by testing one triangle after another, so that a tree's answer can
 * be compared with one that uses no tree. BruteForceSegment and BruteForceSphere turn their query
 * into doubles and hand it, behind a void pointer, to Combine together with a test for a single
 * triangle; Combine folds the verdicts into one. A query whose result lies within the margin of a
 * boundary comes back as Unclear, and neither answer of a tree can be held against it.
 */
#pragma once

#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "tests/collision/trees/TreeFixtures.h"
#include "tools/collpack/CollisionPacker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// Fixtures of the mesh BSP tests: records built by the collision packer, small meshes, and brute-force answers over
// every triangle to compare the trees with.

// The packer's record as the bytes of an object file's block.
inline std::vector<uint8_t> BspRecord(const std::vector<collpack::MeshPolygon>& polygons)
{
    std::vector<uint32_t> words = collpack::BuildMeshBSPRecord(polygons);
    std::vector<uint8_t> bytes(words.size() * sizeof(uint32_t));
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// The unit square [0, 1] x [0, 1] at the height, as two triangles facing up (or down).
inline std::vector<collpack::MeshPolygon> QuadTriangles(float z, bool facingDown, float x = 0.0f)
{
    collpack::Vec3 a = P(x, 0, z);
    collpack::Vec3 b = P(x + 1, 0, z);
    collpack::Vec3 c = P(x + 1, 1, z);
    collpack::Vec3 d = P(x, 1, z);
    if (facingDown)
    {
        // Swapping the last two corners reverses the winding. For a, c, b the edges from a are (1,
        // 1, 0) and (1, 0, 0), whose cross product is (0, 0, -1), so the triangle faces down.
        return {collpack::MakeTriangle(a, c, b), collpack::MakeTriangle(a, d, c)};
    }
    return {collpack::MakeTriangle(a, b, c), collpack::MakeTriangle(a, c, d)};
}

// Unit squares at heights 0 to count - 1; the odd ones face down.
inline std::vector<collpack::MeshPolygon> StackedTriangleQuads(int count)
{
    std::vector<collpack::MeshPolygon> triangles;
    for (int i = 0; i < count; ++i)
    {
        for (const collpack::MeshPolygon& t : QuadTriangles(float(i), i % 2 == 1))
        {
            triangles.push_back(t);
        }
    }
    return triangles;
}

inline float UnitRandom(std::mt19937& random)
{
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

// A point in [-size, size) on every axis.
inline Vector3 RandomPoint(std::mt19937& random, float size)
{
    // x and y get statements of their own so that the draws happen in the order x, y, z. As
    // arguments of one call their order would be up to the compiler, and the same seed could give
    // other points.
    float x = (UnitRandom(random) * 2.0f - 1.0f) * size;
    float y = (UnitRandom(random) * 2.0f - 1.0f) * size;
    return Vector3(x, y, (UnitRandom(random) * 2.0f - 1.0f) * size);
}

// Every triangle, and every triangle turned round.
inline std::vector<collpack::MeshPolygon> DoubleSided(const std::vector<collpack::MeshPolygon>& triangles)
{
    std::vector<collpack::MeshPolygon> both = triangles;
    for (const collpack::MeshPolygon& t : triangles)
    {
        // The turned copies follow the originals, so triangle i has its reverse at i +
        // triangles.size(). The loop reads the parameter and not the growing copy, whose elements
        // may move on push_back.
        both.push_back(collpack::MakeTriangle(t.mPoints[0], t.mPoints[2], t.mPoints[1]));
    }
    return both;
}

// Combine ranks these: a Hit beats an Unclear, and an Unclear beats a Miss.
enum class Verdict
{
    Miss,
    Hit,
    Unclear, // within the margin of a boundary: rounding may go either way
};

// The brute-force tests work in doubles, with this margin around every boundary.
constexpr double kBruteMargin = 1e-3;

struct BruteVector
{
    double x, y, z;
    BruteVector operator-(const BruteVector& b) const { return {x - b.x, y - b.y, z - b.z}; }
    BruteVector operator+(const BruteVector& b) const { return {x + b.x, y + b.y, z + b.z}; }
    BruteVector operator*(double f) const { return {x * f, y * f, z * f}; }
    static double Dot(const BruteVector& a, const BruteVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static BruteVector Cross(const BruteVector& a, const BruteVector& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
};

inline BruteVector ToBrute(const collpack::Vec3& v)
{
    return {v.x, v.y, v.z};
}
inline BruteVector ToBrute(const Vector3& v)
{
    return {v.x, v.y, v.z};
}

// The segment against one triangle: the crossing's distances inside the edges and along the segment decide.
inline Verdict BruteForceSegmentTriangle(const collpack::MeshPolygon& t, const BruteVector& p, const BruteVector& q)
{
    BruteVector a = ToBrute(t.mPoints[0]);
    BruteVector b = ToBrute(t.mPoints[1]);
    BruteVector c = ToBrute(t.mPoints[2]);
    BruteVector n = BruteVector::Cross(b - a, c - a);
    double length = std::sqrt(BruteVector::Dot(n, n));
    // The length is twice the triangle's area. Without area there is no normal to divide out, so
    // such a triangle counts as missed.
    if (length < 1e-6)
    {
        return Verdict::Miss;
    }
    n = n * (1.0 / length);
    double dp = BruteVector::Dot(n, p - a);
    double dq = BruteVector::Dot(n, q - a);
    if ((dp > kBruteMargin && dq > kBruteMargin) || (dp < -kBruteMargin && dq < -kBruteMargin))
    {
        return Verdict::Miss;
    }
    // An end this close to the plane is Unclear even if it lies far outside the edges. Past this
    // test dp and dq have opposite signs, so dp - dq below cannot be zero.
    if (std::fabs(dp) <= kBruteMargin || std::fabs(dq) <= kBruteMargin)
    {
        return Verdict::Unclear;
    }
    // With dp = 3 and dq = -1 the crossing lies 3 / 4 of the way from p to q.
    BruteVector x = p + (q - p) * (dp / (dp - dq));
    // Signed distances of the crossing inside each edge.
    double inside = 1e300;
    const BruteVector corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
    {
        BruteVector e = corners[(i + 1) % 3] - corners[i];
        // n comes from the corners' own winding, so n x e points into the triangle whichever way
        // it faces. The smallest of the three distances decides: one negative distance puts the
        // crossing outside.
        BruteVector inward = BruteVector::Cross(n, e);
        inward = inward * (1.0 / std::sqrt(BruteVector::Dot(inward, inward)));
        inside = std::min(inside, BruteVector::Dot(inward, x - corners[i]));
    }
    if (inside > kBruteMargin)
    {
        return Verdict::Hit;
    }
    return inside < -kBruteMargin ? Verdict::Miss : Verdict::Unclear;
}

// The first Hit ends the search, but an Unclear is only remembered, since a later triangle may
// still be hit beyond doubt. An empty mesh gives Miss.
inline Verdict Combine(const std::vector<collpack::MeshPolygon>& triangles,
                       Verdict (*test)(const collpack::MeshPolygon&, const void*), const void* query)
{
    Verdict result = Verdict::Miss;
    for (const collpack::MeshPolygon& t : triangles)
    {
        Verdict v = test(t, query);
        if (v == Verdict::Hit)
        {
            return Verdict::Hit;
        }
        if (v == Verdict::Unclear)
        {
            result = Verdict::Unclear;
        }
    }
    return result;
}

inline Verdict BruteForceSegment(const std::vector<collpack::MeshPolygon>& triangles, const Vector3& from,
                                 const Vector3& to)
{
    const BruteVector ends[2] = {ToBrute(from), ToBrute(to)};
    // The test is a plain function pointer, so the lambda can capture nothing and the two ends
    // travel through the void pointer. They need to live only until Combine returns.
    return Combine(
        triangles,
        [](const collpack::MeshPolygon& t, const void* q)
        {
            const BruteVector* e = static_cast<const BruteVector*>(q);
            return BruteForceSegmentTriangle(t, e[0], e[1]);
        },
        ends);
}

// The distance from the point to the triangle (by the region of the triangle's plane it projects into).
inline double BruteDistanceToTriangle(const collpack::MeshPolygon& t, const BruteVector& p)
{
    BruteVector a = ToBrute(t.mPoints[0]);
    BruteVector b = ToBrute(t.mPoints[1]);
    BruteVector c = ToBrute(t.mPoints[2]);
    auto dist = [&p](const BruteVector& x) { return std::sqrt(BruteVector::Dot(p - x, p - x)); };
    BruteVector ab = b - a;
    BruteVector ac = c - a;
    BruteVector ap = p - a;
    double d1 = BruteVector::Dot(ab, ap);
    double d2 = BruteVector::Dot(ac, ap);
    // The corner and edge regions are tried first, each with an early return, so the last line is
    // reached only when the point projects inside the triangle.
    if (d1 <= 0 && d2 <= 0)
    {
        return dist(a);
    }
    BruteVector bp = p - b;
    double d3 = BruteVector::Dot(ab, bp);
    double d4 = BruteVector::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
    {
        return dist(b);
    }
    // vc, and vb and va below, are the unscaled weights of c, b and a for the projected point. A
    // weight of zero or less puts the point on or beyond the edge opposite that corner.
    double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
    {
        // If ab is 4 long and the point projects 1 along it, d1 = 4 and d3 = -12, so the nearest
        // point is at 4 / 16 = 0.25 of the edge.
        return dist(a + ab * (d1 / (d1 - d3)));
    }
    BruteVector cp = p - c;
    double d5 = BruteVector::Dot(ab, cp);
    double d6 = BruteVector::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
    {
        return dist(c);
    }
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
    {
        return dist(a + ac * (d2 / (d2 - d6)));
    }
    double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    {
        return dist(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
    }
    double denom = 1.0 / (va + vb + vc);
    return dist(a + ab * (vb * denom) + ac * (vc * denom));
}

inline Verdict BruteForceSphere(const std::vector<collpack::MeshPolygon>& triangles, const Sphere& sphere)
{
    struct Query
    {
        BruteVector centre;
        double radius;
    } query{ToBrute(sphere.mCentre), sphere.mRadius};
    return Combine(
        triangles,
        [](const collpack::MeshPolygon& t, const void* q)
        {
            const Query* s = static_cast<const Query*>(q);
            double d = BruteDistanceToTriangle(t, s->centre);
            // The distance is to the triangle's surface, and its facing plays no part. For a
            // radius of 1, a distance of 0.998 is a Hit, 1.0005 is Unclear and 1.002 is a Miss.
            if (d < s->radius - kBruteMargin)
            {
                return Verdict::Hit;
            }
            return d > s->radius + kBruteMargin ? Verdict::Miss : Verdict::Unclear;
        },
        &query);
}
