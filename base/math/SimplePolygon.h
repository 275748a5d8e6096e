#pragma once

#include "base/containers/Array.h"
#include "base/containers/RttiNode.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"

#include <cstdint>

class Stream;
class String;

// Results of SimplePolygon::Classify and SimplePolygon::Split.
enum PolygonClassification
{
    PolygonOnPlane = 0,
    PolygonInFront = 1,
    PolygonBehind = 2,
    PolygonSpanning = 3,
};

// A 32-bit count, then that many points of three floats each. A count larger than the stream still holds is refused:
// the stream's error flag is set and the array left empty.
Stream& ReadVector3Array(Stream& s, Array<Vector3>& out);

// 0.5 times the sum of prev x cur over all edges: its length is the area, its direction the normal by the right-hand
// rule.
Vector3 PolygonAreaVector(const Array<Vector3>& points);

// A planar, convex polygon, closed from the last point to the first, with its plane and bounding box computed on
// demand. Appending a point keeps the plane once the polygon has three points; removing one keeps it too; replacing
// all points drops both caches.
class SimplePolygon
{
public:
    // Empty, with bounds equal to Box::Empty and the plane unset.
    constexpr SimplePolygon() = default;

    // The default value of polygon-typed attributes.
    static const SimplePolygon Default;
    // Names the polygon among the engine's value types.
    static RttiNode StaticRttiNode;

    // Needs three points that are not collinear; with fewer the plane is a zero normal with distance 0.
    void UpdatePlane();
    void UpdateBounds();
    void AddPoint(const Vector3& p);

    int Classify(const Vector4& plane, float tol) const;
    // Cuts the polygon by the plane into `front` and `back` (both different from this polygon for the result to be
    // useful). The plane of this polygon must be current: the pieces receive a copy of it.
    int Split(const Vector4& plane, SimplePolygon& front, SimplePolygon& back, float tol) const;
    // The point projected along the normal (or, with no normal given, along the polygon's own) lies in the projected
    // polygon, within `tol` of its edges. Works for either winding.
    bool ContainsProjectedPoint(const Vector3& p, const Vector3* normal, float tol);
    bool ContainsPoint(const Vector3& p, float tol);
    // Callers pass -80 as `limit`.
    bool IntersectRay(const Ray& ray, Vector3& point, int limit);

    // Replaces the points (and drops both caches).
    static Stream& Read(Stream& s, SimplePolygon& polygon);
    // The points' vector texts, each followed by ";". FromText takes every piece between ";" that reads as a vector
    // and ignores the others; true when it read at least one point.
    bool FromText(const String& text);
    bool ToText(String& out) const;

    uint8_t mPlaneValid = 0;
    uint8_t mBoundsValid = 0;
    Array<Vector3> mPoints;
    Vector4 mPlane;
    Box mBounds = Box::Empty;

private:
    void Reset();
    void RemoveNearDuplicates(float tol);
};
