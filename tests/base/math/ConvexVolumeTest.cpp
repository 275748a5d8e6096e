/*
 * Tests convex volumes described by planes that face inwards: a point is inside when the normal's
 * dot product with it plus w is at least 0 for each tested plane. Slots 0 and 1 of mPlanes are
 * reserved for the near and far planes and have their own on/off flags; side planes follow from
 * index 2. A bit mask passed to many queries picks planes by index, and a near or far plane needs
 * both its flag and its bit. Box queries go through mCornerTests, a cache derived from the planes
 * that has to be dropped when they change. The last tests cover reference counting and NaN input.
 */
#include "base/math/ConvexVolume.h"
#include "tests/base/math/PolygonTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Sets all 32 mask bits, so each plane that a mask can name is selected.
const uint32_t kAll = 0xFFFFFFFFu;

// The six inward planes of a box: y >= min.y in the near slot, y <= max.y in the far slot, then the x and z sides.
Array<Vector4> BoxPlanes(const Box& box)
{
    Array<Vector4> planes;
    // The plane equation is y - min.y >= 0, so for a minimum of -1 it reads y + 1 >= 0. The order
    // of the six matters, because tests below address planes by index.
    planes.Add(Vector4(0, 1, 0, -box.mMin.y));
    planes.Add(Vector4(0, -1, 0, box.mMax.y));
    planes.Add(Vector4(1, 0, 0, -box.mMin.x));
    planes.Add(Vector4(-1, 0, 0, box.mMax.x));
    planes.Add(Vector4(0, 0, 1, -box.mMin.z));
    planes.Add(Vector4(0, 0, -1, box.mMax.z));
    return planes;
}

ConvexVolume BoxVolume(const Box& box)
{
    ConvexVolume volume;
    volume.mPlanes = BoxPlanes(box);
    // Slots 0 and 1 already hold these planes. After the two calls they also take part in queries,
    // until a test clears mUseNearPlane or mUseFarPlane.
    volume.SetNearPlane(volume.mPlanes[0]);
    volume.SetFarPlane(volume.mPlanes[1]);
    return volume;
}

// Takes copies, so sorting leaves the caller's data alone. After sorting the comparison is exact
// and counts duplicates: a point found twice in one list and once in the other is a mismatch. The
// points must not contain NaN, which would break the ordering.
bool SameSet(std::vector<Vector3> a, std::vector<Vector3> b)
{
    auto less = [](const Vector3& p, const Vector3& q)
    { return p.x < q.x || (p.x == q.x && (p.y < q.y || (p.y == q.y && p.z < q.z))); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return a == b;
}

} // namespace

TEST(ConvexVolumeTest, VolumeWithoutPlanesHoldsEverything)
{
    ConvexVolume volume;
    // With no planes nothing can exclude a point, so each query on a valid shape answers as if it
    // were inside.
    EXPECT_TRUE(volume.ContainsPoint(Vector3(1e30f, -5, 0), kAll));
    EXPECT_TRUE(volume.ContainsPoints(Polygon({Vector3(1, 2, 3), Vector3(-1e20f, 0, 0)}), kAll));
    EXPECT_TRUE(volume.ContainsBox(Box::Infinite, kAll));
    EXPECT_EQ(volume.ClassifyBox(Box::Unit, kAll), VolumeInside);
    EXPECT_TRUE(volume.IntersectsBox(Box::Unit));
    EXPECT_EQ(volume.ClassifySphere(Sphere(Vector3(9, 9, 9), 1), kAll), VolumeInside);
    EXPECT_TRUE(volume.IntersectsSphere(Sphere(Vector3(9, 9, 9), 1), kAll));

    // Box validity has to be checked apart from the planes: here there is no plane to reject these
    // boxes, yet they count as outside.
    const Box invalid[] = {Box::Empty, Box(Vector3(0, 0, 0), Vector3(1, kNaN, 1))};
    for (const Box& box : invalid)
    {
        EXPECT_EQ(volume.ClassifyBox(box, kAll), VolumeOutside);
        EXPECT_FALSE(volume.ContainsBox(box, kAll));
        EXPECT_FALSE(volume.IntersectsBox(box));
    }
}

TEST(ConvexVolumeTest, PlaneSelection)
{
    ConvexVolume volume = BoxVolume(Box::Unit);
    const Vector3 outside(5, 5, 5);
    EXPECT_FALSE(volume.ContainsPoint(outside, kAll));
    EXPECT_TRUE(volume.ContainsPoint(outside, 0));
    EXPECT_EQ(volume.ClassifyBox(Box(Vector3(4, 4, 4), Vector3(6, 6, 6)), 0), VolumeInside);
    Array<Vector3> out = Polygon({Vector3(7, 7, 7)});
    // Clipping differs from the containment queries: a mask of 0 gives false and empties out,
    // which held one point before the call.
    EXPECT_FALSE(volume.ClipPolygon(Polygon({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}), out, 0));
    EXPECT_EQ(out.GetCount(), 0);

    // Only the y planes exclude the point (0, 5, 0); they are the near and far slots.
    const Vector3 aboveFar(0, 5, 0);
    const Vector3 belowNear(0, -5, 0);
    EXPECT_FALSE(volume.ContainsPoint(aboveFar, kAll));
    // ~2u clears bit 1, the far slot. The other five planes accept (0, 5, 0).
    EXPECT_TRUE(volume.ContainsPoint(aboveFar, ~2u));
    // The flag overrides the mask: with it cleared, the far plane is skipped even though kAll
    // names it.
    volume.mUseFarPlane = 0;
    EXPECT_TRUE(volume.ContainsPoint(aboveFar, kAll));
    EXPECT_FALSE(volume.ContainsPoint(belowNear, kAll));
    volume.mUseNearPlane = 0;
    EXPECT_TRUE(volume.ContainsPoint(belowNear, kAll));
    // Mask 1 names just the near slot, whose flag is off, so no plane is left to exclude the
    // point.
    EXPECT_TRUE(volume.ContainsPoint(belowNear, 1));

    // Planes from index 32 on are never tested.
    ConvexVolume many;
    for (int i = 0; i < 32; ++i)
    {
        // A plane with a zero normal evaluates to w everywhere, so these 32 accept each point
        // while the one at index 32 would reject each. A 32-bit mask has no bit for that index.
        many.mPlanes.Add(Vector4(0, 0, 0, 1));
    }
    many.mPlanes.Add(Vector4(0, 0, 0, -1)); // excludes everything
    // Both flags are needed for slots 0 and 1 to count; with them the cache below holds one entry
    // for each of the indices 0 to 31.
    many.mUseNearPlane = 1;
    many.mUseFarPlane = 1;
    EXPECT_TRUE(many.ContainsPoint(Vector3(0, 0, 0), kAll));
    EXPECT_EQ(many.ClassifyBox(Box::Unit, kAll), VolumeInside);
    EXPECT_TRUE(many.IntersectsBox(Box::Unit));
    EXPECT_EQ(many.mCornerTests.GetCount(), 32);
}

TEST(ConvexVolumeTest, Points)
{
    ConvexVolume volume = BoxVolume(Box::Unit);
    struct Case
    {
        Vector3 p;
        bool inside;
    };
    // A point on a plane evaluates to 0 and counts as inside: for x = 1 the sum is -1 + 1. A NaN
    // coordinate makes the sum NaN, which fails the comparison, so the point is outside.
    const Case cases[] = {
        {Vector3(0, 0, 0), true},        {Vector3(1, -1, 1), true}, // on the planes
        {Vector3(1.0001f, 0, 0), false}, {Vector3(0, 0, -2), false}, {Vector3(kNaN, 0, 0), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(volume.ContainsPoint(c.p, kAll), c.inside);
    }
    // An empty list is contained, as no point in it can fail.
    EXPECT_TRUE(volume.ContainsPoints(Polygon({}), kAll));
    EXPECT_TRUE(volume.ContainsPoints(Polygon({Vector3(0, 0, 0), Vector3(1, 1, 1)}), kAll));
    EXPECT_FALSE(volume.ContainsPoints(Polygon({Vector3(0, 0, 0), Vector3(0, 2, 0)}), kAll));
}

TEST(ConvexVolumeTest, Boxes)
{
    ConvexVolume volume = BoxVolume(Box::Unit);
    struct Case
    {
        const char* name;
        Box box;
        int classification;
        bool intersects;
        bool contains;
    };
    // The queries differ on the boundary. For "touching", the box corner furthest inwards has x =
    // 1 and evaluates to exactly 0 on the plane x <= 1; ClassifyBox calls that intersecting, while
    // IntersectsBox wants a value above 0. For "equal", it is the corner furthest outwards that
    // evaluates to 0, and this still counts as contained.
    const Case cases[] = {
        {"inside", Box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)), VolumeInside, true, true},
        {"equal", Box::Unit, VolumeInside, true, true},
        {"crossing", Box(Vector3(0.5f, 0, 0), Vector3(2, 0.5f, 0.5f)), VolumeIntersecting, true, false},
        {"around", Box(Vector3(-5, -5, -5), Vector3(5, 5, 5)), VolumeIntersecting, true, false},
        {"outside", Box(Vector3(2, 0, 0), Vector3(3, 1, 1)), VolumeOutside, false, false},
        {"beyond far", Box(Vector3(0, 2, 0), Vector3(1, 3, 1)), VolumeOutside, false, false},
        // The far corner lies exactly on a plane, from outside.
        {"touching", Box(Vector3(1, 0, 0), Vector3(2, 1, 1)), VolumeIntersecting, false, false},
        {"invalid", Box::Empty, VolumeOutside, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(volume.ClassifyBox(c.box, kAll), c.classification) << c.name;
        EXPECT_EQ(volume.IntersectsBox(c.box), c.intersects) << c.name;
        EXPECT_EQ(volume.ContainsBox(c.box, kAll), c.contains) << c.name;
    }
}

TEST(ConvexVolumeTest, CornerTestCache)
{
    ConvexVolume volume = BoxVolume(Box::Unit);
    // The cache stores indices into the box seen as six floats, minimum x, y, z at 0 to 2 and
    // maximum at 3 to 5. A component >= 0 takes the maximum and a negative one the minimum, which
    // selects the corner furthest along the normal. For (-0, -1, 0.5) that is 3, 1 and 5.
    volume.mPlanes[5] = Vector4(-0.0f, -1, 0.5f, 1);
    volume.BuildCornerTests();
    ASSERT_EQ(volume.mCornerTests.GetCount(), 6);
    const PlaneCornerTest& test = volume.mCornerTests[5];
    EXPECT_EQ(test.mPlane, 5);
    EXPECT_EQ(test.mXIndex, 3); // -0 counts as >= 0
    EXPECT_EQ(test.mYIndex, 1);
    EXPECT_EQ(test.mZIndex, 5);

    // A plane that is switched off gets no entry, so positions in the cache shift: entry 0 now
    // belongs to plane 1. That is why each entry carries its plane index in mPlane. Rebuilding
    // also replaces the six old entries instead of adding to them.
    volume.mUseNearPlane = 0;
    volume.BuildCornerTests();
    ASSERT_EQ(volume.mCornerTests.GetCount(), 5);
    EXPECT_EQ(volume.mCornerTests[0].mPlane, 1);

    // Every change of the planes drops the cache, so the next test sees the new planes.
    volume = BoxVolume(Box::Unit);
    const Box box(Vector3(2, 0, 0), Vector3(3, 1, 1));
    EXPECT_FALSE(volume.IntersectsBox(box));
    EXPECT_FALSE(volume.mCornerTests.IsEmpty());
    volume.SetNearPlane(Vector4(0, 1, 0, 5));
    EXPECT_TRUE(volume.mCornerTests.IsEmpty());
    // Called just to fill the cache again. Without it the next check would pass on the emptiness
    // left by SetNearPlane and prove nothing about SetFarPlane.
    volume.IntersectsBox(box);
    volume.SetFarPlane(Vector4(0, -1, 0, 5));
    EXPECT_TRUE(volume.mCornerTests.IsEmpty());
    const Vector3 square[] = {Vector3(-5, 0, 5), Vector3(5, 0, 5), Vector3(5, 0, -5), Vector3(-5, 0, -5)};
    volume.IntersectsBox(box);
    volume.BuildFromPolygon(Vector3(0, -10, 0), square, 4, 0);
    EXPECT_TRUE(volume.mCornerTests.IsEmpty());
    // The volume is now a pyramid from (0, -10, 0) through a square reaching 5 to each side at y =
    // 0. The box that the unit volume rejected lies inside it, so a stale cache would give the
    // wrong answer.
    EXPECT_TRUE(volume.IntersectsBox(box));
}

TEST(ConvexVolumeTest, Spheres)
{
    ConvexVolume volume = BoxVolume(Box::Unit);
    struct Case
    {
        const char* name;
        Sphere sphere;
        int classification;
        bool intersects;
    };
    // The centre's distance to each plane is compared with the radius, and touching counts
    // outwards. At x = 0.5 the distance to x <= 1 equals the radius 0.5, which is no longer
    // inside; at x = 1.5 it is -0.5, which is already outside. The sphere "around" has distance 1
    // to each plane and radius 10, so it intersects.
    const Case cases[] = {
        {"inside", Sphere(Vector3(0, 0, 0), 0.5f), VolumeInside, true},
        {"touching from inside", Sphere(Vector3(0.5f, 0, 0), 0.5f), VolumeIntersecting, true},
        {"crossing", Sphere(Vector3(1, 0, 0), 0.5f), VolumeIntersecting, true},
        {"touching from outside", Sphere(Vector3(1.5f, 0, 0), 0.5f), VolumeOutside, false},
        {"outside", Sphere(Vector3(0, 0, 3), 0.5f), VolumeOutside, false},
        {"around", Sphere(Vector3(0, 0, 0), 10), VolumeIntersecting, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(volume.ClassifySphere(c.sphere, kAll), c.classification) << c.name;
        EXPECT_EQ(volume.IntersectsSphere(c.sphere, kAll), c.intersects) << c.name;
    }
}

TEST(ConvexVolumeTest, BuildFromPolygon)
{
    ConvexVolume volume;
    const Vector3 eye(0, 0, 0);
    const Vector3 triangle[] = {Vector3(-1, 1, -1), Vector3(1, 1, -1), Vector3(0, 1, 1)};
    EXPECT_TRUE(volume.BuildFromPolygon(eye, triangle, 3, 0));
    // Two reserved slots and one side plane for each of the three edges. Both flags are off, so
    // the volume is an open pyramid with no near or far limit.
    EXPECT_EQ(volume.mPlanes.GetCount(), 5);
    EXPECT_EQ(volume.mUseNearPlane, 0);
    EXPECT_EQ(volume.mUseFarPlane, 0);
    // The point lies on the ray from the eye through the triangle. Reversing the winding turns the
    // side planes round, so exactly one of the two windings holds it; the test does not fix which.
    bool winding0Inside = volume.ContainsPoint(Vector3(0, 5, 0), kAll);
    EXPECT_TRUE(volume.BuildFromPolygon(eye, triangle, 3, 1));
    EXPECT_NE(volume.ContainsPoint(Vector3(0, 5, 0), kAll), winding0Inside);

    // The side planes pass through the eye and the edges.
    for (int i = 2; i < 5; ++i)
    {
        // Side plane i belongs to the edge that starts at vertex i - 2. Its w is 0 because the eye
        // is at the origin, and a dot product of 0 shows that the plane contains the vertex.
        const Vector4& plane = volume.mPlanes[i];
        EXPECT_EQ(plane.w, 0.0f);
        EXPECT_NEAR(Vector3::Dot(plane.GetVector3(), triangle[i - 2]), 0.0f, 1e-6f);
    }

    const Vector3 two[] = {Vector3(-1, 1, 0), Vector3(1, 1, 0)};
    EXPECT_FALSE(volume.BuildFromPolygon(eye, two, 2, 0));
    // Edges of about 0.0001 seen from a distance of 1 are too small to give a plane. The call
    // fails and just the two reserved slots remain.
    const Vector3 tiny[] = {Vector3(0, 1, 0), Vector3(0.0001f, 1, 0), Vector3(0, 1, 0.0001f)};
    EXPECT_FALSE(volume.BuildFromPolygon(eye, tiny, 3, 0));
    EXPECT_EQ(volume.mPlanes.GetCount(), 2);
    // The winding must be 0 or 1. Any leftover side planes are gone after this failure too,
    // although the triangle itself is usable.
    EXPECT_FALSE(volume.BuildFromPolygon(eye, triangle, 3, 2));
    EXPECT_EQ(volume.mPlanes.GetCount(), 2);
    // A negative count has to be refused before the points are read, as the pointer is null.
    EXPECT_FALSE(volume.BuildFromPolygon(eye, nullptr, -4, 0));
    EXPECT_EQ(volume.mPlanes.GetCount(), 2);

    // A repeated point makes a zero-length edge, which is skipped.
    const Vector3 repeated[] = {Vector3(-1, 1, -1), Vector3(1, 1, -1), Vector3(1, 1, -1), Vector3(0, 1, 1)};
    EXPECT_TRUE(volume.BuildFromPolygon(eye, repeated, 4, 0));
    // Four points have four edges; one is dropped, so three side planes join the two slots.
    EXPECT_EQ(volume.mPlanes.GetCount(), 5);
}

TEST(ConvexVolumeTest, Polygons)
{
    ConvexVolume volume;
    // Fills the near and far slots, so that the two planes added next land at indices 2 and 3 as
    // side planes.
    volume.mPlanes.Resize(2);
    volume.mPlanes.Add(Vector4(1, 0, 0, -1)); // x >= 1
    volume.mPlanes.Add(Vector4(0, -1, 0, 1)); // y <= 1
    const Array<Vector3> square = Polygon({Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0), Vector3(0, 2, 0)});
    Array<Vector3> out;
    EXPECT_TRUE(volume.ClipPolygon(square, out, kAll));
    // Cutting at x >= 1 leaves (1,0), (2,0), (2,2), (1,2), and cutting at y <= 1 then replaces the
    // upper two with (2,1) and (1,1). The comparison is ordered, so the starting point and the
    // winding of the result are fixed as well.
    EXPECT_EQ(Points(out),
              (std::vector<Vector3>{Vector3(1, 1, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(2, 1, 0)}));
    // The output is allocated to fit the four points, with no room to spare.
    EXPECT_EQ(out.GetCapacity(), 4);
    EXPECT_TRUE(volume.IntersectsPolygon(square, kAll, true));

    // Clipped away: `out` keeps what it held.
    const Array<Vector3> far = Polygon({Vector3(-3, 0, 0), Vector3(-2, 0, 0), Vector3(-2, 1, 0)});
    EXPECT_FALSE(volume.ClipPolygon(far, out, kAll));
    EXPECT_EQ(out.GetCount(), 4);
    EXPECT_FALSE(volume.IntersectsPolygon(far, kAll, false));

    // Passes every single plane but not both together.
    const Array<Vector3> corner = Polygon({Vector3(-2, 0.5f, 0), Vector3(1.5f, 3, 0), Vector3(-2, 3, 0)});
    // With the last argument false, each plane just needs one point on its inner side: (1.5, 3)
    // satisfies x >= 1 and (-2, 0.5) satisfies y <= 1. With true the polygon is really clipped,
    // and where x >= 1 this triangle has y above 2.6, so nothing is left.
    EXPECT_TRUE(volume.IntersectsPolygon(corner, kAll, false));
    EXPECT_FALSE(volume.IntersectsPolygon(corner, kAll, true));

    const Array<Vector3> none;
    // An empty polygon has no point on the inner side of a plane, so one tested plane is enough
    // for false. With mask 0 there is no plane to fail and the quick form gives true, but the
    // exact form still finds nothing left after clipping.
    EXPECT_FALSE(volume.IntersectsPolygon(none, kAll, false));
    EXPECT_TRUE(volume.IntersectsPolygon(none, 0, false));
    EXPECT_FALSE(volume.IntersectsPolygon(none, 0, true));
}

TEST(ConvexVolumeTest, ComputeVertices)
{
    Array<Vector3> out;
    const Box box(Vector3(-3, -3, -3), Vector3(-1, -1, -1));
    // Corners come from planes meeting three at a time. Of the 20 triples of a box, 12 contain two
    // parallel planes and give nothing; the other 8 give the corners. Their order is not part of
    // the contract, hence SameSet.
    ASSERT_TRUE(ConvexVolume::ComputeVertices(BoxPlanes(box), out));
    Vector3 corners[8];
    box.GetCorners(corners);
    EXPECT_TRUE(SameSet(Points(out), std::vector<Vector3>(corners, corners + 8)));

    Array<Vector4> three;
    three.Add(Vector4(1, 0, 0, -1));
    three.Add(Vector4(0, 1, 0, -2));
    three.Add(Vector4(0, 0, 1, -3));
    // The volume need not be closed: x >= 1, y >= 2 and z >= 3 has one corner and that counts as
    // success.
    ASSERT_TRUE(ConvexVolume::ComputeVertices(three, out));
    EXPECT_EQ(Points(out), std::vector<Vector3>{Vector3(1, 2, 3)});

    // Four planes through one point: the same corner found several times is kept once.
    three.Add(Vector4(0.6f, 0.8f, 0, -2.2f));
    ASSERT_TRUE(ConvexVolume::ComputeVertices(three, out));
    // The added plane contains the corner because 0.6 * 1 + 0.8 * 2 = 2.2. Only the count is
    // checked, since rounding may shift the point that is kept.
    ASSERT_EQ(out.GetCount(), 1);

    Array<Vector4> parallel;
    parallel.Add(Vector4(1, 0, 0, 1));
    parallel.Add(Vector4(-1, 0, 0, 1));
    parallel.Add(Vector4(1, 0, 0, 3));
    // All normals lie along x, so no three planes meet in a point. The result is false, and out
    // loses the corner from the previous call.
    EXPECT_FALSE(ConvexVolume::ComputeVertices(parallel, out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(ConvexVolume::ComputeVertices(Array<Vector4>(), out));
}

TEST(ConvexVolumeTest, Bounds)
{
    ConvexVolume volume = BoxVolume(Box(Vector3(-1, 2, -3), Vector3(4, 5, 6)));
    volume.mUseNearPlane = 0; // slots 0 and 1 count whatever the flags
    volume.mUseFarPlane = 0;
    Box box;
    ASSERT_TRUE(volume.GetBounds(box));
    EXPECT_EQ(box.mMin, Vector3(-1, 2, -3));
    EXPECT_EQ(box.mMax, Vector3(4, 5, 6));

    // BoundsOfPlanes adds to the box it is given, so y still starts at -1 from Unit; GetBounds
    // starts afresh.
    Box grown = Box::Unit;
    EXPECT_TRUE(ConvexVolume::BoundsOfPlanes(volume.mPlanes, grown));
    EXPECT_EQ(grown.mMin, Vector3(-1, -1, -3));
    EXPECT_EQ(grown.mMax, Vector3(4, 5, 6));

    ConvexVolume open;
    box = Box::Unit;
    // Without corners both report false but leave different results: GetBounds resets the box to
    // Empty, and BoundsOfPlanes leaves it as it was.
    EXPECT_FALSE(open.GetBounds(box));
    EXPECT_EQ(box.mMin, Box::Empty.mMin);
    grown = Box::Unit;
    EXPECT_FALSE(ConvexVolume::BoundsOfPlanes(open.mPlanes, grown));
    EXPECT_EQ(grown.mMax, Box::Unit.mMax);
}

TEST(ConvexVolumeTest, CopyAndEquality)
{
    ConvexVolume volume = BoxVolume(Box::Unit);
    volume.mOrigin = Vector3(1, 2, 3);
    volume.BuildCornerTests();
    volume.mRefCount = 7;
    ConvexVolume copy(volume);
    EXPECT_TRUE(copy == volume);
    // The count belongs to the object and not to its value: nobody holds the new copy yet, so it
    // starts at 0 and not at 7.
    EXPECT_EQ(copy.mRefCount, 0);
    EXPECT_EQ(copy.mPlanes.GetCapacity(), 6);
    EXPECT_EQ(copy.mCornerTests.GetCount(), 6);

    copy.mCornerTests.Clear(false);
    EXPECT_TRUE(copy == volume); // the cache is not compared

    // Each round starts from a fresh copy and changes one thing, so a failed check points at the
    // member that equality ignored.
    ConvexVolume other = volume;
    other.mOrigin.z = 4;
    EXPECT_FALSE(other == volume);
    other = volume;
    other.mUseFarPlane = 0;
    EXPECT_FALSE(other == volume);
    other = volume;
    other.mPlanes[3].w = 2;
    EXPECT_FALSE(other == volume);
    other = volume;
    other.mPlanes.Add(Vector4());
    EXPECT_FALSE(other == volume);
    other = volume;
    other.mPlanes[2].x = kNaN;
    // Planes are compared as floats, so a NaN makes a volume unequal even to itself. Equality
    // therefore must not take a shortcut through the address.
    EXPECT_FALSE(other == other);
}

TEST(ConvexVolumeTest, SharedVolumes)
{
    ConvexVolume source = BoxVolume(Box::Unit);
    // The new volume starts with count 0. It is freed when a count falls back to 0, so it needs at
    // least one Share to be released at all.
    ConvexVolume* shared = ConvexVolume::CreateShared(source);
    EXPECT_EQ(shared->mRefCount, 0);
    EXPECT_TRUE(*shared == source);

    ConvexVolume* first = nullptr;
    ConvexVolume* second = nullptr;
    // Share releases what the holder pointed to, takes the new volume and stores the pointer.
    // Holders must therefore start as null; an uninitialised one would be treated as a volume to
    // release.
    ConvexVolume::Share(first, shared);
    ConvexVolume::Share(second, shared);
    EXPECT_EQ(shared->mRefCount, 2);
    ConvexVolume::Share(first, shared); // already held: nothing changes
    EXPECT_EQ(shared->mRefCount, 2);

    ConvexVolume* replacement = ConvexVolume::CreateShared(source);
    // One call moves the holder over: the old volume drops from 2 to 1 and the new one rises from
    // 0 to 1.
    ConvexVolume::Share(first, replacement);
    EXPECT_EQ(shared->mRefCount, 1);
    EXPECT_EQ(replacement->mRefCount, 1);
    // The last holders let go: both volumes are freed (the sanitizer build reports a leak or a double free).
    ConvexVolume::Share(second, nullptr);
    ConvexVolume::Share(first, nullptr);
    EXPECT_EQ(first, nullptr);
}

TEST(ConvexVolumeTest, NonFiniteInput)
{
    ConvexVolume volume = BoxVolume(Box::Unit);
    // The NaN plane yields NaN for any point, which fails the inside comparison, so this plane
    // excludes everything.
    volume.mPlanes.Add(Vector4(kNaN, 0, 0, 0));
    Array<Vector3> out;
    EXPECT_FALSE(volume.ClipPolygon(Polygon({Vector3(0, 0, 0), Vector3(0.5f, 0, 0), Vector3(0, 0.5f, 0)}), out, kAll));
    EXPECT_FALSE(volume.ContainsPoint(Vector3(0, 0, 0), kAll));
    // The calls without an expectation only have to return: their results for a NaN plane are left
    // open.
    ConvexVolume::ComputeVertices(volume.mPlanes, out);
    Box box;
    volume.GetBounds(box);
    volume.IntersectsBox(Box::Unit);
    const Vector3 polygon[] = {Vector3(kNaN, 1, 0), Vector3(1, 1, 0), Vector3(0, 1, 1)};
    EXPECT_FALSE(volume.BuildFromPolygon(Vector3(0, 0, 0), polygon, 3, 0));
}
