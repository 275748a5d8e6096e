/*
 * Tests points, polygons, boxes and spheres against a convex volume given by planes whose positive
 * side is the inside. Slots 0 and 1 hold the near and far plane, which count only while their
 * flags are set; side planes follow from slot 2. The masked tests first drop unused planes with
 * SelectPlanes and then walk at most 32 slots. IntersectsBox instead uses a list of corner
 * choices, built on first need and cleared by the methods here that set planes. ComputeVertices
 * and the bounds built on it work from the plane list alone, without mask or flags.
 */
#include "base/math/ConvexVolume.h"

#include "base/math/Plane.h"

#include <cmath>

namespace
{

// Only planes 0 to 31 can be selected by a mask.
constexpr int kMaskablePlanes = 32;

// Positive on the inner side and 0 on the plane. It is a true length only when the plane's normal
// has unit length.
float SignedDistance(const Vector4& plane, const Vector3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// i must be 0 to 31, as a shift by 32 or more is undefined for a 32-bit mask. Loops get that limit
// from MaskableCount.
bool IsSelected(uint32_t mask, int i)
{
    return ((mask >> i) & 1u) != 0;
}

int MaskableCount(const Array<Vector4>& planes)
{
    int count = planes.GetCount();
    return count < kMaskablePlanes ? count : kMaskablePlanes;
}

// The corner least far along the normal (max where the normal's sign bit is set, -0 included) and the one farthest
// along it.
Vector3 NearCorner(const Vector4& plane, const Box& box)
{
    // For the normal (1, -1, 0) this is (min.x, max.y, min.z). If this corner is in front of the
    // plane, so is the whole box.
    return Vector3(std::signbit(plane.x) ? box.mMax.x : box.mMin.x, std::signbit(plane.y) ? box.mMax.y : box.mMin.y,
                   std::signbit(plane.z) ? box.mMax.z : box.mMin.z);
}

Vector3 FarCorner(const Vector4& plane, const Box& box)
{
    // The opposite choice: if even this corner is behind the plane, the whole box is.
    return Vector3(std::signbit(plane.x) ? box.mMin.x : box.mMax.x, std::signbit(plane.y) ? box.mMin.y : box.mMax.y,
                   std::signbit(plane.z) ? box.mMin.z : box.mMax.z);
}

} // namespace

// The reference count is not copied, since it counts the holders of one object. The corner tests
// may be copied because they come with the planes they were made from.
ConvexVolume::ConvexVolume(const ConvexVolume& source)
    : mOrigin(source.mOrigin), mUseNearPlane(source.mUseNearPlane), mUseFarPlane(source.mUseFarPlane),
      mPlanes(source.mPlanes), mCornerTests(source.mCornerTests)
{
}

ConvexVolume& ConvexVolume::operator=(const ConvexVolume& source)
{
    // mRefCount stays as it is: whoever shares this object goes on holding it after its contents
    // change.
    mOrigin = source.mOrigin;
    mUseNearPlane = source.mUseNearPlane;
    mUseFarPlane = source.mUseFarPlane;
    mPlanes = source.mPlanes;
    mCornerTests = source.mCornerTests;
    return *this;
}

ConvexVolume::~ConvexVolume()
{
    mCornerTests.Clear(false);
    mPlanes.Clear(false);
}

bool ConvexVolume::operator==(const ConvexVolume& other) const
{
    // Plane order matters, and the near and far slots are compared even while their flags are off.
    // Corner tests are left out because they follow from the planes.
    if (!(mOrigin == other.mOrigin) || mUseNearPlane != other.mUseNearPlane || mUseFarPlane != other.mUseFarPlane ||
        mPlanes.GetCount() != other.mPlanes.GetCount())
    {
        return false;
    }
    for (int i = 0; i < mPlanes.GetCount(); ++i)
    {
        if (!(mPlanes[i] == other.mPlanes[i]))
        {
            return false;
        }
    }
    return true;
}

ConvexVolume* ConvexVolume::CreateShared(const ConvexVolume& source)
{
    ConvexVolume* volume = new ConvexVolume(source);
    // Nobody holds the new volume yet; the first Share raises the count to 1.
    volume->mRefCount = 0;
    return volume;
}

void ConvexVolume::Share(ConvexVolume*& holder, ConvexVolume* volume)
{
    if (holder == volume)
    {
        return;
    }
    // A null volume just releases what the holder had. With two holders of one volume, releasing
    // the first takes the count from 2 to 1, and releasing the second takes it to 0 and deletes
    // the volume.
    if (volume)
    {
        ++volume->mRefCount;
    }
    ConvexVolume* old = holder;
    holder = volume;
    if (old && --old->mRefCount <= 0)
    {
        delete old;
    }
}

uint32_t ConvexVolume::SelectPlanes(uint32_t mask) const
{
    // Bit i stands for slot i, so a mask of 0xF with only the far plane in use becomes 0xE.
    // Applying this twice changes nothing more, which lets a method pass its reduced mask on to
    // another.
    if (!mUseNearPlane)
    {
        mask &= ~1u;
    }
    if (!mUseFarPlane)
    {
        mask &= ~2u;
    }
    return mask;
}

bool ConvexVolume::BuildFromPolygon(const Vector3& origin, const Vector3* points, int count, int winding)
{
    // Building turns the near and far planes off, so SetNearPlane and SetFarPlane have to come
    // after it. This holds even when the result is false.
    mOrigin = origin;
    mUseNearPlane = 0;
    mUseFarPlane = 0;
    if (count < 0 || !points)
    {
        count = 0;
    }
    // Slots 0 and 1 stay reserved for the near and far planes; slots that come into being here start as zero.
    mPlanes.Resize(count + 2);
    int k = 2;
    if (count > 0)
    {
        // Starting from the last point makes the first pass handle the edge that closes the
        // polygon.
        Vector3 prev = points[count - 1];
        for (int i = 0; i < count; ++i)
        {
            const Vector3& cur = points[i];
            Vector3 edge = cur - prev;
            // Edges no longer than about 0.0003 give no plane, so a repeated point does no harm.
            // Any other winding value gives no side planes at all.
            if (Vector3::Dot(edge, edge) > 1e-7f && (winding == 0 || winding == 1))
            {
                // When the eye lies on the line of the edge the plane stays unnormalised with distance 0; it still
                // counts as a side plane.
                mPlanes[k] = Vector4();
                // The winding sets the order in which the ends of the edge are passed, and with it
                // the side the plane faces.
                if (winding == 0)
                {
                    PlaneFromPoints(mPlanes[k], origin, prev, cur);
                }
                else
                {
                    PlaneFromPoints(mPlanes[k], origin, cur, prev);
                }
                ++k;
            }
            prev = cur;
        }
    }
    // Drops the slots of skipped edges. A square with one corner doubled reserves 7 slots, fills 4
    // side planes and ends with k = 6.
    mPlanes.Resize(k);
    // The tests hold slot numbers and corner choices taken from the old normals.
    mCornerTests.Clear(false);
    // Two reserved slots and at least three sides.
    return mPlanes.GetCount() >= 5;
}

bool ConvexVolume::SetNearPlane(const Vector4& plane)
{
    if (mPlanes.GetCount() < 1)
    {
        mPlanes.Resize(1);
    }
    mPlanes[0] = plane;
    mUseNearPlane = 1;
    mCornerTests.Clear(false);
    return true;
}

bool ConvexVolume::SetFarPlane(const Vector4& plane)
{
    // On an empty volume this also creates slot 0, which stays out of the masked tests as long as
    // mUseNearPlane is 0.
    if (mPlanes.GetCount() < 2)
    {
        mPlanes.Resize(2);
    }
    mPlanes[1] = plane;
    mUseFarPlane = 1;
    mCornerTests.Clear(false);
    return true;
}

bool ConvexVolume::ContainsPoint(const Vector3& p, uint32_t mask) const
{
    mask = SelectPlanes(mask);
    int count = MaskableCount(mPlanes);
    for (int i = 0; i < count; ++i)
    {
        // A NaN distance counts as outside.
        if (IsSelected(mask, i) && !(SignedDistance(mPlanes[i], p) >= 0.0f))
        {
            return false;
        }
    }
    return true;
}

bool ConvexVolume::ContainsPoints(const Array<Vector3>& points, uint32_t mask) const
{
    // Enough for the whole convex hull of the points, since the volume is convex. An empty array
    // gives true.
    for (const Vector3& p : points)
    {
        if (!ContainsPoint(p, mask))
        {
            return false;
        }
    }
    return true;
}

bool ConvexVolume::IntersectsPolygon(const Array<Vector3>& points, uint32_t mask, bool exact) const
{
    mask = SelectPlanes(mask);
    int count = MaskableCount(mPlanes);
    for (int i = 0; i < count; ++i)
    {
        if (!IsSelected(mask, i))
        {
            continue;
        }
        // One plane with the whole polygon behind it settles the matter. An empty polygon fails at
        // the first selected plane.
        if (points.IsEmpty() || AllPointsBehindPlane(mPlanes[i], points))
        {
            return false;
        }
    }
    // Without exact, true means only that no single plane separates the polygon; one that passes
    // outside an edge of the volume can still get here.
    if (!exact)
    {
        return true;
    }
    Array<Vector3> clipped;
    return ClipPolygon(points, clipped, mask);
}

bool ConvexVolume::ClipPolygon(const Array<Vector3>& in, Array<Vector3>& out, uint32_t mask) const
{
    mask = SelectPlanes(mask);
    // The two arrays take turns as source and target. The first selected plane reads in and fills
    // scratch[0], the second reads scratch[0] and fills scratch[1], and so on.
    Array<Vector3> scratch[2];
    int c = 1;
    bool applied = false;
    int count = MaskableCount(mPlanes);
    for (int i = 0; i < count; ++i)
    {
        if (!IsSelected(mask, i))
        {
            continue;
        }
        const Array<Vector3>& source = applied ? scratch[c] : in;
        bool kept = ClipPolygonByPlane(mPlanes[i], source, scratch[1 - c]);
        c = 1 - c;
        applied = true;
        if (!kept)
        {
            // Nothing is left in front of this plane; out keeps its former contents.
            return false;
        }
    }
    out.Clear(false);
    out.Reserve(scratch[c].GetCount());
    out.Append(scratch[c]);
    return out.GetCount() >= 2;
}

int ConvexVolume::ClassifyBox(const Box& box, uint32_t mask) const
{
    // Tested before the planes, so an invalid box is outside even a volume without planes.
    if (!box.IsValid())
    {
        return VolumeOutside;
    }
    if (mPlanes.IsEmpty())
    {
        return VolumeInside;
    }
    mask = SelectPlanes(mask);
    int count = MaskableCount(mPlanes);
    bool allInside = true;
    bool farCorners = false;
    for (int i = 0; i < count; ++i)
    {
        if (!IsSelected(mask, i))
        {
            continue;
        }
        const Vector4& plane = mPlanes[i];
        if (!farCorners)
        {
            // While the near corner is in front, the far corner is too, so these planes need no
            // second test. For the plane x >= 0 and a box from -1 to 2, d is -1 and the far corner
            // gives 2: the box straddles it.
            float d = SignedDistance(plane, NearCorner(plane, box));
            if (d >= 0.0f)
            {
                continue;
            }
            allInside = false;
            // Holds for NaN, which rules out VolumeInside but does not start the far corner tests.
            if (!(d < 0.0f))
            {
                continue;
            }
            // From the first plane the box is not wholly inside of, only a wholly outside box is decisive.
            farCorners = true;
        }
        if (SignedDistance(plane, FarCorner(plane, box)) < 0.0f)
        {
            return VolumeOutside;
        }
    }
    // VolumeIntersecting can also mean a box near an edge of the volume that no single plane has
    // wholly behind it.
    return allInside ? VolumeInside : VolumeIntersecting;
}

bool ConvexVolume::IntersectsBox(const Box& box)
{
    if (!box.IsValid())
    {
        return false;
    }
    if (mCornerTests.IsEmpty())
    {
        BuildCornerTests();
        // Still empty after building means that no plane is in use, so nothing bounds the volume.
        if (mCornerTests.IsEmpty())
        {
            return true;
        }
    }
    for (const PlaneCornerTest& test : mCornerTests)
    {
        if (test.mPlane >= mPlanes.GetCount())
        {
            continue;
        }
        const Vector4& plane = mPlanes[test.mPlane];
        // The farthest corner, read through the stored indices. A box that just touches the plane
        // from behind counts as outside here, while ClassifyBox calls it intersecting.
        float d = plane.x * box.Get(test.mXIndex) + plane.y * box.Get(test.mYIndex) + plane.z * box.Get(test.mZIndex) +
                  plane.w;
        if (d <= 0.0f)
        {
            return false;
        }
    }
    return true;
}

bool ConvexVolume::ContainsBox(const Box& box, uint32_t mask) const
{
    if (!box.IsValid())
    {
        return false;
    }
    if (mPlanes.IsEmpty())
    {
        return true;
    }
    mask = SelectPlanes(mask);
    int count = MaskableCount(mPlanes);
    for (int i = 0; i < count; ++i)
    {
        // The near corner is the first to fall behind a plane, so it speaks for the other seven. A
        // box touching the plane from inside is still contained.
        if (IsSelected(mask, i) && SignedDistance(mPlanes[i], NearCorner(mPlanes[i], box)) < 0.0f)
        {
            return false;
        }
    }
    return true;
}

bool ConvexVolume::IntersectsSphere(const Sphere& sphere, uint32_t mask) const
{
    mask = SelectPlanes(mask);
    int count = MaskableCount(mPlanes);
    for (int i = 0; i < count; ++i)
    {
        // At minus two radii the sphere touches the plane from behind, with its whole diameter on
        // the outer side. A radius of 2 is rejected from -4 downwards.
        if (IsSelected(mask, i) && PlaneDistanceToSphere(mPlanes[i], sphere) <= -2.0f * sphere.mRadius)
        {
            return false;
        }
    }
    return true;
}

int ConvexVolume::ClassifySphere(const Sphere& sphere, uint32_t mask) const
{
    if (mPlanes.IsEmpty())
    {
        return VolumeInside;
    }
    mask = SelectPlanes(mask);
    int count = MaskableCount(mPlanes);
    bool allInside = true;
    bool touching = false;
    for (int i = 0; i < count; ++i)
    {
        if (!IsSelected(mask, i))
        {
            continue;
        }
        float e = PlaneDistanceToSphere(mPlanes[i], sphere);
        if (!touching)
        {
            // Above 0 the sphere is wholly in front. With radius 1, a value of 0.5 is inside, -1
            // straddles the plane and -2 is outside; exactly 0 touches and already counts as
            // intersecting.
            if (e > 0.0f)
            {
                continue;
            }
            allInside = false;
            if (!(e <= 0.0f))
            {
                continue;
            }
            // From here on VolumeInside is ruled out, so the remaining planes are tested only for
            // a sphere wholly behind them.
            touching = true;
        }
        // Touching from behind counts as behind.
        if (e <= -2.0f * sphere.mRadius)
        {
            return VolumeOutside;
        }
    }
    return allInside ? VolumeInside : VolumeIntersecting;
}

void ConvexVolume::BuildCornerTests()
{
    mCornerTests.Clear(false);
    // The choice depends on the near and far flags as well as on the planes, so a change to either
    // must clear the list.
    uint32_t mask = SelectPlanes(0xFFFFFFFFu);
    int count = MaskableCount(mPlanes);
    for (int i = 0; i < count; ++i)
    {
        if (!IsSelected(mask, i))
        {
            continue;
        }
        const Vector4& plane = mPlanes[i];
        PlaneCornerTest test;
        test.mPlane = i;
        // Indices for Box::Get: 0 to 2 are the minimum and 3 to 5 the maximum. The normal (0.6,
        // -0.8, 0) gives 3, 1 and 5, the corner farthest along it.
        test.mXIndex = plane.x >= 0.0f ? 3 : 0;
        test.mYIndex = plane.y >= 0.0f ? 4 : 1;
        test.mZIndex = plane.z >= 0.0f ? 5 : 2;
        mCornerTests.Add(test);
    }
}

bool ConvexVolume::ComputeVertices(const Array<Vector4>& planes, Array<Vector3>& out)
{
    out.Clear(false);
    int n = planes.GetCount();
    // Tries each set of three planes: two give a line, the third cuts it, and the point is kept if
    // no plane has it outside. The six planes of a cube make 20 sets, of which 8 yield a corner.
    // Four nested loops over the planes make this costly for large n.
    for (int i = 0; i < n; ++i)
    {
        for (int j = i + 1; j < n; ++j)
        {
            Vector3 q;
            Vector3 u;
            if (!IntersectPlanes(planes[i], planes[j], q, u))
            {
                continue;
            }
            // With a unit direction, t below is a length along the line.
            u.Normalise();
            for (int k = j + 1; k < n; ++k)
            {
                const Vector4& plane = planes[k];
                Vector3 normal = plane.GetVector3();
                float den = Vector3::Dot(normal, u);
                // The line runs parallel to the third plane, so they share no single point.
                if (IsNearlyZero(den, -40))
                {
                    continue;
                }
                // Solves normal . (q + u * t) + w = 0 for t. For the plane x = 5, stored as (1, 0,
                // 0, -5), a line from the origin along x gives t = 5.
                float t = SafeDivide(-Vector3::Dot(normal, q) - plane.w, den);
                Vector3 v = q + u * t;
                float largest = std::fabs(v.x);
                if (largest < std::fabs(v.y))
                {
                    largest = std::fabs(v.y);
                }
                if (largest < std::fabs(v.z))
                {
                    largest = std::fabs(v.z);
                }
                // Rounding can put v slightly behind the very planes it was made from. The margin
                // grows with the coordinates: 0.1 at 1000, and 0 at the origin.
                float tolerance = 0.0001f * largest;
                bool accepted = true;
                for (int m = 0; m < n; ++m)
                {
                    if (SignedDistance(planes[m], v) < -tolerance)
                    {
                        accepted = false;
                        break;
                    }
                }
                if (accepted)
                {
                    out.Add(v);
                }
            }
        }
    }
    // Where more than three planes meet, the same corner is found repeatedly: the four sides of a
    // pyramid give its tip four times.
    for (int a = 0; a < out.GetCount(); ++a)
    {
        int b = a + 1;
        while (b < out.GetCount())
        {
            Vector3 d = out[a] - out[b];
            // Points within a millionth of a unit count as the same.
            if (Vector3::Dot(d, d) <= 1e-12f)
            {
                int last = out.GetCount() - 1;
                if (b != last)
                {
                    // The last point fills the gap and b stays put, because that point has not
                    // been compared with out[a] yet. The order of the corners is therefore not
                    // kept.
                    out[b] = out[last];
                }
                out.RemoveAt(last);
            }
            else
            {
                ++b;
            }
        }
    }
    return !out.IsEmpty();
}

bool ConvexVolume::BoundsOfPlanes(const Array<Vector4>& planes, Box& box)
{
    Array<Vector3> corners;
    if (!ComputeVertices(planes, corners))
    {
        return false;
    }
    Box bounds;
    bounds.SetFromPoints(corners);
    // Adds to what box already holds, and leaves it alone when there are no corners.
    box.Extend(bounds);
    return true;
}

bool ConvexVolume::GetBounds(Box& box) const
{
    // Starting from Empty leaves just the bounds of the planes in box; when the result is false,
    // box is Empty.
    box = Box::Empty;
    return BoundsOfPlanes(mPlanes, box);
}
