#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"

#include <cstdint>

struct ViewFrustum;

// Results of ConvexVolume::ClassifyBox and ConvexVolume::ClassifySphere.
enum VolumeClassification
{
    VolumeOutside = 0,
    VolumeIntersecting = 1,
    VolumeInside = 2,
};

// Per plane, the indices (0 to 5, see Box::Get) of the box corner farthest along the plane's normal.
struct PlaneCornerTest
{
    int mPlane = 0;
    int mXIndex = 0;
    int mYIndex = 0;
    int mZIndex = 0;
};

// A convex region bounded by planes whose normals point inwards: a point p is inside a plane when n . p + w >= 0.
// Slot 0 of the planes is the near plane and slot 1 the far plane, each in use only when its flag is 1; side planes
// start at slot 2.
//
// Most tests take a plane mask: bit i selects plane i, bits 0 and 1 are dropped while the near or far plane is not in
// use, and planes from index 32 on are never tested.
//
// A volume shared between holders is made by CreateShared (count 0) and held through Share, which counts the holders
// and frees the volume when the last one lets go.
class ConvexVolume
{
public:
    ConvexVolume() = default;
    // The reference count is not copied: the creator of a copy sets it.
    ConvexVolume(const ConvexVolume& source);
    ConvexVolume& operator=(const ConvexVolume& source);
    ~ConvexVolume();

    // Origins, flags and planes compared as floats; the corner tests and the count are ignored.
    bool operator==(const ConvexVolume& other) const;
    bool operator!=(const ConvexVolume& other) const { return !(*this == other); }

    static ConvexVolume* CreateShared(const ConvexVolume& source);
    // Makes `holder` hold `volume` (either may be null): the new volume gains a holder, the old one loses one and is
    // freed when that was its last. Storing the volume already held changes nothing.
    static void Share(ConvexVolume*& holder, ConvexVolume* volume);

    // Side planes through the eye point and each polygon edge; winding 0 or 1 chooses which side is inside. True when
    // at least three side planes were made.
    bool BuildFromPolygon(const Vector3& origin, const Vector3* points, int count, int winding);
    bool SetNearPlane(const Vector4& plane);
    bool SetFarPlane(const Vector4& plane);
    // The clip volume of a view frustum (ViewFrustum.cpp); true when it got its side, near and far planes.
    static bool Build(ConvexVolume& volume, const ViewFrustum& frustum);

    bool ContainsPoint(const Vector3& p, uint32_t mask) const;
    bool ContainsPoints(const Array<Vector3>& points, uint32_t mask) const;
    // With `exact`, a polygon that passes the per-plane rejection must also survive clipping.
    bool IntersectsPolygon(const Array<Vector3>& points, uint32_t mask, bool exact) const;
    // `in` and `out` are different arrays; `out` is left alone when the polygon is clipped away.
    bool ClipPolygon(const Array<Vector3>& in, Array<Vector3>& out, uint32_t mask) const;
    int ClassifyBox(const Box& box, uint32_t mask) const;
    // All planes in use, through the corner-test cache (built here on first use after a change).
    bool IntersectsBox(const Box& box);
    bool ContainsBox(const Box& box, uint32_t mask) const;
    bool IntersectsSphere(const Sphere& sphere, uint32_t mask) const;
    int ClassifySphere(const Sphere& sphere, uint32_t mask) const;
    void BuildCornerTests();

    // The corner points of the polytope bounded by all the given planes; true when there is at least one.
    static bool ComputeVertices(const Array<Vector4>& planes, Array<Vector3>& out);
    // Extends `box` by those corner points; false (box untouched) when there are none.
    static bool BoundsOfPlanes(const Array<Vector4>& planes, Box& box);
    // The bounds of all planes, slots 0 and 1 included whatever the flags.
    bool GetBounds(Box& box) const;

    Vector3 mOrigin;
    uint8_t mUseNearPlane = 0;
    uint8_t mUseFarPlane = 0;
    Array<Vector4> mPlanes;
    Array<PlaneCornerTest> mCornerTests;
    int mRefCount = 0;

private:
    uint32_t SelectPlanes(uint32_t mask) const;
};
