/*
 * Checks that a mesh BSP read from a binary record refuses damaged input and answers segment,
 * sphere, ellipsoid, box and sweep queries as expected. Tests pack triangles or quads with
 * BspRecord, load them through the fixture and compare the answers with values worked out by hand.
 * The random tests compare instead with an AABB tree built from the same polygons, with a
 * brute-force test, or with another query of the same tree. Tests that feed in damaged or overlong
 * records call ReadRecord themselves, because the fixture's loader expects success.
 */
#include "collision/trees/MeshBSP.h"

#include "collision/spatial/OrientedBox.h"

#include "tests/collision/CollisionTestSupport.h"
#include "tests/collision/trees/TreeTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <vector>

namespace
{
class MeshBSPTest : public ::testing::Test
{
protected:
    // Reads the record into a tree held by the test.
    Held<MeshBSP> Load(const std::vector<uint8_t>& record)
    {
        Held<MeshBSP> tree(new MeshBSP());
        size_t consumed = 0;
        // EXPECT is used because the fatal ASSERT macros need a function that returns void. A
        // failed read is recorded, and the test goes on with the tree as it is.
        EXPECT_TRUE(tree->ReadRecord(record.data(), record.size(), consumed));
        // The whole record must be used up; a remainder would mean that packer and reader disagree
        // on the layout.
        EXPECT_EQ(consumed, record.size());
        return tree;
    }

    // Constructed before the report capture and destroyed after it. Trees returned by Load are
    // locals of a test body, so they are released before either member goes.
    CollisionWorldStateGuard mGuard;
    SystemReportCapture mReports;
};

// Word offsets in the record of one quad (two triangles in one node).
constexpr size_t kQuadFront = 2;
// The node starts at word 1 with its plane index, followed by front child, back child and this
// count.
constexpr size_t kQuadPolygonCount = 4;
// The polygon indices follow their count, so a node's length depends on it: this one has two, in
// words 5 and 6.
constexpr size_t kQuadFirstPolygon = 5;
// A node takes eight words and one more per polygon, here ten, so the node count in word 0 and the
// node in words 1 to 10 come first.
constexpr size_t kQuadPlaneCount = 11;
// One plane of four floats, words 12 to 15, lies between the plane count and this one.
constexpr size_t kQuadVertexCount = 16;
// An end is the index one past a polygon's last vertex, and the next polygon starts there: 3 and 6
// for the two triangles.
constexpr size_t kQuadFirstEnd = 30;
constexpr size_t kQuadSecondEnd = 31;
constexpr size_t kQuadWords = 32;

// The index counts 32-bit words, not bytes, and must lie within the record. The value goes in
// through memcpy because the storage is plain bytes.
void SetWord(std::vector<uint8_t>& record, size_t index, uint32_t value)
{
    std::memcpy(record.data() + 4 * index, &value, 4);
}
} // namespace

TEST_F(MeshBSPTest, MalformedRecordsAreRefusedWithAReportAndLeaveTheTreeEmpty)
{
    const std::vector<uint8_t> quad = BspRecord(QuadTriangles(0.0f, false));
    // The word offsets above hold only for this exact layout, so a change in the packed size must
    // stop the test before words are overwritten.
    ASSERT_EQ(quad.size(), kQuadWords * 4);
    struct Case
    {
        const char* name;
        size_t word;
        uint32_t value;
        // Part of the report the refusal must give, so that a record refused for another reason
        // does not pass.
        const char* phrase;
    };
    // Each case changes one word of a valid record. With a single node, child 0 is the root itself
    // and child 1 is past the end; 0xffffffff stands for no child, so 0xfffffffe, or -2, is
    // refused. Six vertices make an end of 7 too large. A first end of 6 leaves the second
    // triangle nothing, and one of 2 leaves the first triangle only two vertices.
    const Case cases[] = {
        {"node count past the record", 0, 4, "node count"},
        {"huge node count", 0, 0xffffffffu, "node count"},
        {"polygon count past the record", kQuadPolygonCount, 1000, "polygon count"},
        {"plane index past the planes", 1, 0x40000001u, "plane index"},
        {"child past the nodes", kQuadFront, 1, "child index"},
        {"negative child other than none", kQuadFront, 0xfffffffeu, "child index"},
        {"node is its own child", kQuadFront, 0, "reached twice"},
        {"polygon index past the polygons", kQuadFirstPolygon, 2, "polygon index"},
        {"plane count past the record", kQuadPlaneCount, 100, "plane count"},
        {"vertex count past the record", kQuadVertexCount, 100, "vertex count"},
        {"end past the vertices", kQuadSecondEnd, 7, "vertex range"},
        {"ends out of order", kQuadFirstEnd, 6, "vertex range"},
        {"polygon of two vertices", kQuadFirstEnd, 2, "vertex range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the reports of the case before, whose phrase may be the same.
        SystemReportCapture::Clear();
        std::vector<uint8_t> record = quad;
        SetWord(record, c.word, c.value);
        Held<MeshBSP> tree(new MeshBSP());
        // Starts nonzero, so that the check for 0 shows ReadRecord writes it on failure too.
        size_t consumed = 1;
        EXPECT_FALSE(tree->ReadRecord(record.data(), record.size(), consumed));
        EXPECT_EQ(consumed, 0u);
        EXPECT_TRUE(SystemReportCapture::Contains(c.phrase));
        EXPECT_TRUE(tree->GetNodes().IsEmpty());
        // This segment would cross the quad at height 0 if any of it had been kept.
        EXPECT_EQ(tree->QuerySegment(Segment(Vector3(0.5f, 0.5f, 1), Vector3(0.5f, 0.5f, -1)), nullptr, 0), 0);
    }
    // Cuts the record at each word boundary from 0 to 124 bytes. Only the full 128 bytes make a
    // record, so each shorter length must be refused.
    for (size_t length = 0; length < quad.size(); length += 4)
    {
        SCOPED_TRACE(length);
        Held<MeshBSP> tree(new MeshBSP());
        size_t consumed = 0;
        EXPECT_FALSE(tree->ReadRecord(quad.data(), length, consumed));
    }
}

TEST_F(MeshBSPTest, ChainsDeeperThanTheRecursionAllowsAreRefused)
{
    // Nodes without polygons, each the front child of the one before; one plane.
    auto chain = [](uint32_t count)
    {
        std::vector<uint8_t> record;
        auto word = [&record](uint32_t value)
        {
            // Writes the lowest byte first, the order SetWord's memcpy also gives on a
            // little-endian machine.
            for (int i = 0; i < 4; ++i)
            {
                record.push_back(uint8_t(value >> (8 * i)));
            }
        };
        word(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Plane 0, the next node as front child, no back child and no polygons. The last node
            // has no front child either, which ends the chain.
            word(0);
            word(i + 1 < count ? i + 1 : 0xffffffffu);
            word(0xffffffffu);
            word(0);
            for (int k = 0; k < 4; ++k)
            {
                word(0);
            }
        }
        word(1);
        for (float f : {0.0f, 0.0f, 1.0f, 0.0f})
        {
            word(std::bit_cast<uint32_t>(f));
        }
        // The vertex count and the word after it are zero, as no node refers to a polygon.
        word(0);
        word(0);
        return record;
    };
    Held<MeshBSP> tree(new MeshBSP());
    size_t consumed = 0;
    // A chain of 64 is accepted and one of 100000 refused. The limit lies somewhere between, and
    // this test does not pin it down.
    std::vector<uint8_t> shallow = chain(64);
    EXPECT_TRUE(tree->ReadRecord(shallow.data(), shallow.size(), consumed));
    EXPECT_EQ(tree->QuerySegment(Segment(Vector3(0, 0, 1), Vector3(0, 0, -1)), nullptr, 0), 0);
    std::vector<uint8_t> deep = chain(100000);
    EXPECT_FALSE(tree->ReadRecord(deep.data(), deep.size(), consumed));
    EXPECT_TRUE(SystemReportCapture::Contains("too deep"));
}

TEST_F(MeshBSPTest, SegmentThroughStackedQuadsReportsHitsNearToFar)
{
    Held<MeshBSP> tree = Load(BspRecord(StackedTriangleQuads(5)));
    struct Case
    {
        const char* name;
        Vector3 from;
        Vector3 to;
        int capacity;
        std::vector<float> heights;
    };
    // The quads lie at heights 0 to 4 over the unit square. Hits are listed from the start of the
    // segment, so a capacity of two going down keeps 4 and 3. A segment that ends exactly on
    // height 1 still hits that quad, and x = 1.5 passes outside them.
    const Case cases[] = {
        {"downwards, all", Vector3(0.5f, 0.5f, 10), Vector3(0.5f, 0.5f, -10), 8, {4, 3, 2, 1, 0}},
        {"upwards, all", Vector3(0.3f, 0.6f, -10), Vector3(0.3f, 0.6f, 10), 8, {0, 1, 2, 3, 4}},
        {"capacity two keeps the nearest", Vector3(0.5f, 0.5f, 10), Vector3(0.5f, 0.5f, -10), 2, {4, 3}},
        {"ending on a quad", Vector3(0.5f, 0.5f, 2.5f), Vector3(0.5f, 0.5f, 1), 8, {2, 1}},
        {"starting between", Vector3(0.5f, 0.5f, 1.5f), Vector3(0.5f, 0.5f, 0.5f), 8, {1}},
        {"beside the quads", Vector3(1.5f, 0.5f, 10), Vector3(1.5f, 0.5f, -10), 8, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HitResultLine lines[8];
        int count = tree->QuerySegment(Segment(c.from, c.to), lines, c.capacity);
        // Must stop the test on a mismatch, as the loop below indexes both the records and the
        // heights up to this count.
        ASSERT_EQ(count, int(c.heights.size()));
        for (int i = 0; i < count; ++i)
        {
            // The segments are vertical, so each hit keeps the start's x and y.
            ExpectVectorNear(lines[i].mPoint, Vector3(c.from.x, c.from.y, c.heights[i]));
            // Odd quads face down.
            float up = int(c.heights[i]) % 2 == 0 ? 1.0f : -1.0f;
            // The normal is the quad's own and is not turned towards the start: quads met from
            // behind are hit as well, and the same normals are expected going up and going down.
            ExpectVectorNear(lines[i].mNormal, Vector3(0, 0, up));
            EXPECT_EQ(lines[i].mMaterial, 0);
        }
        // Without an output array the answer is one however many quads are crossed.
        EXPECT_EQ(tree->QuerySegment(Segment(c.from, c.to), nullptr, 0), c.heights.empty() ? 0 : 1);
        CollisionBlockerCache cache;
        // A marker value: the test of the segment must leave this cache slot as it found it.
        cache.mWords[CollisionBlockerCache::kTreeFirst] = 12345;
        EXPECT_EQ(tree->TestSegment(cache, Segment(c.from, c.to)), !c.heights.empty());
        EXPECT_EQ(cache.mWords[CollisionBlockerCache::kTreeFirst], 12345u);
    }
}

TEST_F(MeshBSPTest, SegmentInAPlaneIsTestedOnlyAtItsEnds)
{
    Held<MeshBSP> tree = Load(BspRecord(QuadTriangles(0.0f, false)));
    HitResultLine lines[2];
    // Both ends lie outside the square from 0 to 1, so nothing is reported although the segment
    // crosses the quad within its plane.
    EXPECT_EQ(tree->QuerySegment(Segment(Vector3(-1, 0.5f, 0), Vector3(2, 0.5f, 0)), lines, 2), 0);
    // The far end at x = 0.25 is inside the quad, and the hit is that end point rather than the
    // edge at x = 0 where the segment enters.
    ASSERT_EQ(tree->QuerySegment(Segment(Vector3(-1, 0.5f, 0), Vector3(0.25f, 0.5f, 0)), lines, 2), 1);
    ExpectVectorNear(lines[0].mPoint, Vector3(0.25f, 0.5f, 0));
}

TEST_F(MeshBSPTest, SphereQueriesReportTheClosestPolygonOfEachNode)
{
    // Two quads side by side in one plane, and one above.
    std::vector<collpack::MeshPolygon> triangles = QuadTriangles(0.0f, false);
    // The shift puts this quad at x from 1.5 to 2.5, which leaves a gap from 1 to 1.5 beside the
    // first.
    for (const collpack::MeshPolygon& t : QuadTriangles(0.0f, false, 1.5f))
    {
        triangles.push_back(t);
    }
    for (const collpack::MeshPolygon& t : QuadTriangles(2.0f, true))
    {
        triangles.push_back(t);
    }
    Held<MeshBSP> tree = Load(BspRecord(triangles));
    struct Case
    {
        const char* name;
        Sphere sphere;
        int count;
        Vector3 point;
        Vector3 normal;
        float depth;
    };
    // In the gap the sphere reaches both quads: the left edge is sqrt(0.16 + 0.01), about 0.41,
    // away and the right one sqrt(0.01 + 0.01), about 0.14. They share a plane and so a node, and
    // only the nearer is recorded, with depth 0.5 - 0.14 = 0.36. A distance equal to the radius
    // still counts as contact, with depth 0.
    const Case cases[] = {
        {"over the gap, nearer the right quad", Sphere(Vector3(1.4f, 0.5f, 0.1f), 0.5f), 1, Vector3(1.5f, 0.5f, 0),
         Vector3(0, 0, 1), 0.5f - std::sqrt(0.02f)},
        {"inside the left quad", Sphere(Vector3(0.5f, 0.5f, 0.25f), 0.5f), 1, Vector3(0.5f, 0.5f, 0), Vector3(0, 0, 1),
         0.25f},
        {"touching at exactly the radius", Sphere(Vector3(0.5f, 0.5f, 0.5f), 0.5f), 1, Vector3(0.5f, 0.5f, 0),
         Vector3(0, 0, 1), 0.0f},
        {"under the upper quad, which faces down", Sphere(Vector3(0.5f, 0.5f, 1.75f), 0.5f), 1, Vector3(0.5f, 0.5f, 2),
         Vector3(0, 0, -1), 0.25f},
        {"clear of everything", Sphere(Vector3(0.5f, 3.0f, 1.0f), 0.5f), 0, Vector3(), Vector3(), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HitResultObject objects[4];
        ASSERT_EQ(tree->QuerySphere(c.sphere, objects, 4), c.count);
        EXPECT_EQ(tree->QuerySphere(c.sphere, nullptr, 0), c.count);
        if (c.count == 1)
        {
            ExpectVectorNear(objects[0].mPoint, c.point);
            ExpectVectorNear(objects[0].mNormal, c.normal);
            EXPECT_NEAR(objects[0].mDepth, c.depth, 1e-5f);
        }
    }
    // A sphere reaching both planes gets one record per node.
    HitResultObject objects[4];
    // Heights 0 and 2 are both 1.0 from the centre, within the radius of 1.25. With room for one
    // record the count stops at one.
    EXPECT_EQ(tree->QuerySphere(Sphere(Vector3(0.5f, 0.5f, 1.0f), 1.25f), objects, 4), 2);
    EXPECT_EQ(tree->QuerySphere(Sphere(Vector3(0.5f, 0.5f, 1.0f), 1.25f), objects, 1), 1);
}

TEST_F(MeshBSPTest, SweptSphereStopsOnTheFirstContact)
{
    Held<MeshBSP> tree = Load(BspRecord(StackedTriangleQuads(1)));
    HitResultSweptObject swept;
    ASSERT_TRUE(tree->SweepSphere(Vector3(0.5f, 0.5f, 2), Vector3(0.5f, 0.5f, -2), &swept, 0.5f));
    ExpectVectorNear(swept.mPosition, Vector3(0.5f, 0.5f, 0.5f));
    ExpectVectorNear(swept.mPoint, Vector3(0.5f, 0.5f, 0));
    ExpectVectorNear(swept.mNormal, Vector3(0, 0, 1));
    EXPECT_TRUE(tree->SweepSphere(Vector3(0.5f, 0.5f, 2), Vector3(0.5f, 0.5f, -2), nullptr, 0.5f));

    struct Case
    {
        const char* name;
        Vector3 from;
        Vector3 to;
        bool hits;
        Vector3 position;
    };
    // At the rim the centre is 0.3 outside the quad, so it stops sqrt(0.25 - 0.09) = 0.4 above it.
    // Gliding at exactly the radius touches once the centre is over the edge x = 0, while 0.0002
    // more clears it. A sphere already in contact stops at once when moving in and is free to move
    // away. Coming from below it meets the back, which the sweep ignores.
    const Case cases[] = {
        {"onto the rim", Vector3(1.3f, 0.5f, 2), Vector3(1.3f, 0.5f, -2), true, Vector3(1.3f, 0.5f, 0.4f)},
        {"parallel just above the radius", Vector3(-2, 0.5f, 0.5002f), Vector3(3, 0.5f, 0.5002f), false, Vector3()},
        {"parallel at the radius", Vector3(-2, 0.5f, 0.5f), Vector3(3, 0.5f, 0.5f), true, Vector3(0.0f, 0.5f, 0.5f)},
        {"starting in contact, moving in", Vector3(0.5f, 0.5f, 0.25f), Vector3(0.5f, 0.5f, -3), true,
         Vector3(0.5f, 0.5f, 0.25f)},
        {"starting in contact, moving away", Vector3(0.5f, 0.5f, 0.25f), Vector3(0.5f, 0.5f, 3), false, Vector3()},
        {"stopping short", Vector3(0.5f, 0.5f, 2), Vector3(0.5f, 0.5f, 0.6f), false, Vector3()},
        {"from below onto the back", Vector3(0.5f, 0.5f, -2), Vector3(0.5f, 0.5f, 2), false, Vector3()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HitResultSweptObject record;
        ASSERT_EQ(tree->SweepSphere(c.from, c.to, &record, 0.5f), c.hits);
        EXPECT_EQ(tree->SweepSphere(c.from, c.to, nullptr, 0.5f), c.hits);
        if (c.hits)
        {
            ExpectVectorNear(record.mPosition, c.position, 1e-3f);
        }
    }
}

TEST_F(MeshBSPTest, CountsEveryPolygonUnderMaterialZero)
{
    Held<MeshBSP> tree = Load(BspRecord(StackedTriangleQuads(3)));
    // Starts at one to show that counts are added to the array, not stored over it: three quads of
    // two triangles give 1 + 6 = 7.
    uint32_t histogram[2] = {1, 1};
    tree->CountMaterials(histogram, 2);
    EXPECT_EQ(histogram[0], 7u);
    EXPECT_EQ(histogram[1], 1u);
    // A size of zero leaves the array alone, and with that size a null array is accepted as well.
    tree->CountMaterials(histogram, 0);
    EXPECT_EQ(histogram[0], 7u);
    tree->CountMaterials(nullptr, 0);
}

// The same random soup packed as a mesh BSP and as an AABB tree: both agree with each other on hit or no hit for
// random segments and spheres, and with a brute-force test of every triangle wherever that is clear of rounding
// (cases within a small margin of an edge are not counted).
TEST_F(MeshBSPTest, AgreesWithTheAABBTreeAndBruteForceOnARandomSoup)
{
    std::vector<collpack::MeshPolygon> soup = RandomSoup(1000, 0x5eed);
    Held<MeshBSP> bsp = Load(BspRecord(soup));
    Held<AABBTree> tree = MakeTree(soup, 4);
    std::mt19937 random(0xacce);
    constexpr int kQueries = 10000;
    int decided = 0;
    int hits = 0;
    for (int i = 0; i < kQueries; ++i)
    {
        SCOPED_TRACE(i);
        Vector3 from = RandomPoint(random, 12.0f);
        Segment segment(from, from + RandomPoint(random, 4.0f));
        bool bspHit = bsp->QuerySegment(segment, nullptr, 0) != 0;
        HitResultLine lines[4];
        // Asking for records must not change the yes or no; a capacity of 4 may cut the list short
        // but cannot empty it.
        ASSERT_EQ(bsp->QuerySegment(segment, lines, 4) != 0, bspHit);
        // The two trees are compared before the verdict is looked at, so segments too close to
        // call must agree as well.
        ASSERT_EQ(tree->QuerySegment(segment, nullptr, 0) != 0, bspHit);
        Verdict expected = BruteForceSegment(soup, segment.mStart, segment.mEnd);
        if (expected != Verdict::Unclear)
        {
            ++decided;
            hits += bspHit ? 1 : 0;
            ASSERT_EQ(bspHit, expected == Verdict::Hit);
        }
    }
    for (int i = 0; i < kQueries; ++i)
    {
        SCOPED_TRACE(i);
        Sphere sphere(RandomPoint(random, 12.0f), 0.05f + 2.0f * UnitRandom(random));
        Verdict expected = BruteForceSphere(soup, sphere);
        if (expected == Verdict::Unclear)
        {
            // Unlike the segments, unclear spheres are dropped before the two trees are compared.
            continue;
        }
        ++decided;
        bool bspHit = bsp->QuerySphere(sphere, nullptr, 0) != 0;
        hits += bspHit ? 1 : 0;
        HitResultObject objects[4];
        ASSERT_EQ(bsp->QuerySphere(sphere, objects, 4) != 0, bspHit);
        ASSERT_EQ(tree->QuerySphere(sphere, nullptr, 0) != 0, bspHit);
        ASSERT_EQ(bspHit, expected == Verdict::Hit);
    }
    // Keeps the test from passing by skipping: more than 18000 of the 20000 queries must have a
    // clear verdict, and more than 1000 of those must hit.
    EXPECT_GT(decided, 2 * kQueries * 9 / 10);
    EXPECT_GT(hits, kQueries / 10);
}

// A swept sphere stops where it first touches: at the reported fraction a slightly larger sphere touches the soup and
// a slightly smaller one does not.
TEST_F(MeshBSPTest, SweptSphereContactMatchesTheSphereQuery)
{
    std::mt19937 random(0xb5b);
    // Each triangle both ways round: the swept query is one-sided.
    std::vector<collpack::MeshPolygon> soup = DoubleSided(RandomSoup(300, 0xb5b));
    Held<MeshBSP> tree = Load(BspRecord(soup));
    int contacts = 0;
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        Vector3 from = RandomPoint(random, 10.0f);
        Vector3 to = from + RandomPoint(random, 2.0f);
        float radius = 0.1f + 0.4f * UnitRandom(random);
        // Only starts clear of the soup by a further 0.01 are used. A sphere already touching
        // would stop at once, or be let go when moving away, and tell nothing about the first
        // contact.
        if (BruteForceSphere(soup, Sphere(from, radius + 0.01f)) != Verdict::Miss)
        {
            continue;
        }
        HitResultSweptObject swept;
        bool hit = tree->SweepSphere(from, to, &swept, radius);
        EXPECT_EQ(tree->SweepSphere(from, to, nullptr, radius), hit);
        Verdict atEnd = BruteForceSphere(soup, Sphere(to, radius));
        if (!hit)
        {
            // An unclear verdict passes here, because only a definite contact at the end
            // contradicts a sweep that found none.
            EXPECT_NE(atEnd, Verdict::Hit);
            continue;
        }
        ++contacts;
        EXPECT_EQ(BruteForceSphere(soup, Sphere(swept.mPosition, radius + 0.01f)), Verdict::Hit);
        EXPECT_NE(BruteForceSphere(soup, Sphere(swept.mPosition, radius - 0.01f)), Verdict::Hit);
    }
    // Makes sure that enough sweeps reached the two contact checks above.
    EXPECT_GT(contacts, 100);
}

// An ellipsoid with equal axes is a sphere: the ellipsoid queries give what the sphere queries give, on random soups.
TEST_F(MeshBSPTest, RoundEllipsoidsAnswerAsSpheres)
{
    std::vector<collpack::MeshPolygon> soup = DoubleSided(RandomSoup(300, 0xe11));
    Held<MeshBSP> tree = Load(BspRecord(soup));
    std::mt19937 random(0xe12);
    int hits = 0;
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        Vector3 centre = RandomPoint(random, 10.0f);
        float r = 0.1f + UnitRandom(random);
        // Rows 0 to 2 are the axes, each r long, and row 3 is the centre.
        Matrix4x3 ellipsoid(r, 0, 0, 0, r, 0, 0, 0, r, centre.x, centre.y, centre.z);
        bool sphereHit = tree->QuerySphere(Sphere(centre, r), nullptr, 0) != 0;
        ASSERT_EQ(tree->QueryEllipsoid(ellipsoid, nullptr, 0) != 0, sphereHit);
        HitResultObject a[8];
        HitResultObject b[8];
        int count = tree->QuerySphere(Sphere(centre, r), a, 8);
        ASSERT_EQ(tree->QueryEllipsoid(ellipsoid, b, 8), count);
        // Records are paired by index, so both queries must also list their contacts in the same
        // order.
        for (int k = 0; k < count; ++k)
        {
            ExpectVectorNear(b[k].mPoint, a[k].mPoint, 1e-3f);
            ExpectVectorNear(b[k].mNormal, a[k].mNormal);
            // Ellipsoid records carry no depth, so this is zero even where the sphere's record has
            // one.
            EXPECT_EQ(b[k].mDepth, 0.0f);
        }
        hits += sphereHit ? 1 : 0;

        Vector3 to = centre + RandomPoint(random, 2.0f);
        Matrix3x3 axes(r, 0, 0, 0, r, 0, 0, 0, r);
        HitResultSweptObject sphereSweep;
        HitResultSweptObject ellipsoidSweep;
        bool swept = tree->SweepSphere(centre, to, &sphereSweep, r);
        ASSERT_EQ(tree->SweepEllipsoid(centre, to, axes, &ellipsoidSweep), swept);
        EXPECT_EQ(tree->SweepEllipsoid(centre, to, axes, nullptr), swept);
        if (swept)
        {
            ExpectVectorNear(ellipsoidSweep.mPosition, sphereSweep.mPosition, 2e-3f);
        }
    }
    EXPECT_GT(hits, 100);
}

TEST_F(MeshBSPTest, FlatEllipsoidsTouchTheFloorOnlyWithinTheirShortAxis)
{
    Held<MeshBSP> tree = Load(BspRecord({FloorQuad(-4, -4, 4, 4, 0)}));
    // Wide and low: 2 across, 0.5 up.
    struct Case
    {
        const char* name;
        float height;
        int count;
    };
    // The half-height is 0.5, so a centre at 0.4 reaches the floor and one at 0.6 does not. If the
    // half-width of 2 were used for the height by mistake, the second case would report a contact.
    const Case cases[] = {{"resting into the floor", 0.4f, 1}, {"just above", 0.6f, 0}, {"across it", 0.0f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x3 ellipsoid(2, 0, 0, 0, 2, 0, 0, 0, 0.5f, 1, 1, c.height);
        HitResultObject objects[2];
        ASSERT_EQ(tree->QueryEllipsoid(ellipsoid, objects, 2), c.count);
        if (c.count == 1)
        {
            // The closest point is straight below the centre at (1, 1), and is the centre itself
            // when that lies in the floor's plane.
            ExpectVectorNear(objects[0].mPoint, Vector3(1, 1, 0), 1e-4f);
            ExpectVectorNear(objects[0].mNormal, Vector3(0, 0, 1));
        }
    }
    HitResultSweptObject swept;
    Matrix3x3 axes(2, 0, 0, 0, 2, 0, 0, 0, 0.5f);
    ASSERT_TRUE(tree->SweepEllipsoid(Vector3(1, 1, 2), Vector3(1, 1, -2), axes, &swept));
    ExpectVectorNear(swept.mPosition, Vector3(1, 1, 0.5f), 1e-3f);
    ExpectVectorNear(swept.mPoint, Vector3(1, 1, 0), 1e-3f);
    // A flat ellipsoid has no inside: it touches nothing.
    Matrix4x3 flat(2, 0, 0, 0, 2, 0, 0, 0, 0, 1, 1, 0);
    EXPECT_EQ(tree->QueryEllipsoid(flat, nullptr, 0), 0);
    EXPECT_FALSE(
        tree->SweepEllipsoid(Vector3(1, 1, 2), Vector3(1, 1, -2), Matrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 0), nullptr));
}

TEST_F(MeshBSPTest, BoxRestingOnAQuadGivesOneRecordPerFootprintCorner)
{
    Held<MeshBSP> tree = Load(BspRecord({FloorQuad(0, 0, 1, 1, 0), FloorQuad(0, 0, 1, 1, 3)}));
    // The orientation is left at its default; the values expected below are those of sides
    // parallel to the world axes.
    OrientedBox box;
    // The underside is at 0.2 - 0.25 = -0.05, which gives the depth of 0.05. With half-sizes of
    // 0.25 the footprint runs from 0.25 to 0.75 in x and y, inside the quad.
    box.mCentre = Vector3(0.5f, 0.5f, 0.2f);
    box.mHalfExtents = Vector3(0.25f, 0.25f, 0.25f);
    HitResultObject objects[8];
    ASSERT_EQ(tree->QueryOrientedBox(box, objects, 8), 4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(objects[i].mPoint.z, 0.0f, 1e-5f);
        // The corners lie 0.25 to either side of 0.5, and the absolute value leaves their order
        // open.
        EXPECT_NEAR(std::fabs(objects[i].mPoint.x - 0.5f), 0.25f, 1e-5f);
        EXPECT_NEAR(std::fabs(objects[i].mPoint.y - 0.5f), 0.25f, 1e-5f);
        ExpectVectorNear(objects[i].mNormal, Vector3(0, 0, 1));
        EXPECT_NEAR(objects[i].mDepth, 0.05f, 1e-5f);
    }
    // The capacity caps the corners that are reported, and with no array the answer is one for the
    // contact as a whole.
    EXPECT_EQ(tree->QueryOrientedBox(box, objects, 2), 2);
    EXPECT_EQ(tree->QueryOrientedBox(box, nullptr, 0), 1);
    // Overhanging the edge: the footprint is clipped to the quad.
    box.mCentre = Vector3(1.0f, 0.5f, 0.2f);
    // The footprint from 0.75 to 1.25 is cut at the quad's edge to 0.75 to 1, which still has four
    // corners.
    ASSERT_EQ(tree->QueryOrientedBox(box, objects, 8), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_LE(objects[i].mPoint.x, 1.0f + 1e-5f);
    }
    // From 1.25 to 1.75 the box hangs between the floors at 0 and 3 and touches neither.
    box.mCentre = Vector3(0.5f, 0.5f, 1.5f);
    EXPECT_EQ(tree->QueryOrientedBox(box, objects, 8), 0);
    EXPECT_EQ(tree->QueryOrientedBox(box, nullptr, 0), 0);
}
