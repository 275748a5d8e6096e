/*
 * Packs small meshes into collision tree images, loads them and compares the answers to segment,
 * sphere, box, gathering and cached queries with known geometry or brute force. Many tests use
 * rows or stacks of squares whose material equals their index or height, so a hit's material tells
 * which polygon was met. The word and link helpers read and bend image bytes in place, which lets
 * the loader be fed precise damage. The double-precision helpers are the independent reference for
 * the random test and mark near-boundary samples as undecided, so that they are skipped. A query
 * given no buffer and capacity 0 answers 1 or 0, not a count.
 */
#include "collision/trees/AABBTree.h"

#include "base/files/FileSystem.h"
#include "base/files/MemoryBufferStream.h"
#include "base/system/Heap.h"
#include "collision/CollisionLibrary.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/Resource.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/collision/trees/TreeFixtures.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/collpack/MeshImport.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
class AABBTreeTest : public ::testing::Test
{
protected:
    CollisionWorldStateGuard mGuard;
};

// Byte offsets in an image that the packer wrote.
constexpr size_t kNodeCountOffset = 24;
// An image opens with six floats, the bounds' minimum at 0 and maximum at 12, then come the node
// count, the nodes, the count of stream words and the stream of polygon records. With no nodes the
// word count sits at 28 and the stream starts at 32.
constexpr size_t kFirstNodeOffset = 28;

// Copies the bytes instead of casting a pointer, since an offset into bytes need not be aligned
// for a word. The offset is not checked: four bytes from it must lie inside the image.
uint32_t WordAt(const std::vector<uint8_t>& image, size_t offset)
{
    uint32_t word;
    std::memcpy(&word, image.data() + offset, sizeof(word));
    return word;
}

void PutWordAt(std::vector<uint8_t>& image, size_t offset, uint32_t word)
{
    std::memcpy(image.data() + offset, &word, sizeof(word));
}

// Follows the node count stored in the image, so a test that spoils that count has to take this
// offset beforehand.
size_t WordCountOffset(const std::vector<uint8_t>& image)
{
    return kFirstNodeOffset + AABBTree::kNodeBytes * size_t(WordAt(image, kNodeCountOffset));
}

// A link of node i (0 the first child, 1 the second), as 24 bits.
uint32_t LinkAt(const std::vector<uint8_t>& image, int node, int which)
{
    // A node starts with six bytes of quantised range, three for the minimum and three for the
    // maximum, followed by two links of three bytes, low byte first. For node 0 the links start at
    // 34 and 37.
    size_t at = kFirstNodeOffset + AABBTree::kNodeBytes * size_t(node) + 6 + 3 * size_t(which);
    return uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16;
}

void PutLinkAt(std::vector<uint8_t>& image, int node, int which, uint32_t link)
{
    size_t at = kFirstNodeOffset + AABBTree::kNodeBytes * size_t(node) + 6 + 3 * size_t(which);
    image[at] = uint8_t(link);
    image[at + 1] = uint8_t(link >> 8);
    image[at + 2] = uint8_t(link >> 16);
}

// Bit 20 tells the kinds of link apart. In an inner link the low 20 bits are a node's index; in a
// leaf link they are the word offset of its first polygon record in the stream. The three bits
// above, 0xe00000, are carried over when a test changes only where a link points.
constexpr uint32_t kLeaf = 0x100000;
constexpr uint32_t kIndexMask = 0xfffff;

// Square i lies at height i and carries material i, counted from 1, so one number checks both the
// place and the identity of a hit.
std::vector<collpack::MeshPolygon> StackedQuads(int count)
{
    std::vector<collpack::MeshPolygon> polygons;
    for (int i = 1; i <= count; ++i)
    {
        polygons.push_back(FloorQuad(-1.0f, -1.0f, 1.0f, 1.0f, float(i), uint16_t(i)));
    }
    return polygons;
}

// ---- brute-force references, in double ----

struct D3
{
    double x, y, z;
};
D3 ToD(const collpack::Vec3& v)
{
    return D3{v.x, v.y, v.z};
}
D3 ToD(const Vector3& v)
{
    return D3{v.x, v.y, v.z};
}
D3 operator-(const D3& a, const D3& b)
{
    return D3{a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 operator+(const D3& a, const D3& b)
{
    return D3{a.x + b.x, a.y + b.y, a.z + b.z};
}
D3 operator*(const D3& a, double f)
{
    return D3{a.x * f, a.y * f, a.z * f};
}
double Dot(const D3& a, const D3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 Cross(const D3& a, const D3& b)
{
    return D3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Closer than this to a decision boundary, float and double may fairly disagree: the stored plane is tilted by the
// packing of its normal.
constexpr double kAmbiguity = 5e-4;

enum class Verdict
{
    Miss,
    Hit,
    Unsure
};

// Takes the first three points as the triangle, which must have area, as the normal is divided by
// its length. Both ends are measured against the plane, then the crossing point against the edges.
// along is the fraction of the way from p0 to p1; it has meaning for the caller only after a Hit,
// although a Miss beyond the edges writes it too.
Verdict SegmentAgainstTriangle(const collpack::MeshPolygon& t, const D3& p0, const D3& p1, double& along)
{
    D3 a = ToD(t.mPoints[0]), b = ToD(t.mPoints[1]), c = ToD(t.mPoints[2]);
    D3 n = Cross(b - a, c - a);
    double length = std::sqrt(Dot(n, n));
    n = n * (1.0 / length);
    double d0 = Dot(n, p0 - a);
    double d1 = Dot(n, p1 - a);
    // An end near the plane is doubtful even if it is far from the triangle, because the crossing
    // is not known yet. The check also keeps the divisor below away from zero. With d0 = 3 and d1
    // = -1, along becomes 3 / 4 = 0.75.
    if (std::fabs(d0) < kAmbiguity || std::fabs(d1) < kAmbiguity)
    {
        return Verdict::Unsure;
    }
    if ((d0 > 0) == (d1 > 0))
    {
        return Verdict::Miss;
    }
    along = d0 / (d0 - d1);
    D3 p = p0 + (p1 - p0) * along;
    double inside = 1e30;
    const D3 corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
    {
        D3 e = corners[(i + 1) % 3] - corners[i];
        // n comes from the triangle's own winding, so n cross e points inward for either winding.
        // Dividing by the length gives true distances, comparable with kAmbiguity, and the
        // smallest of the three decides.
        D3 inward = Cross(n, e);
        inside = std::min(inside, Dot(inward, p - corners[i]) / std::sqrt(Dot(inward, inward)));
    }
    if (std::fabs(inside) < kAmbiguity)
    {
        return Verdict::Unsure;
    }
    return inside > 0 ? Verdict::Hit : Verdict::Miss;
}

D3 ClosestOnSegment(const D3& p, const D3& a, const D3& b)
{
    D3 e = b - a;
    double t = std::clamp(Dot(p - a, e) / Dot(e, e), 0.0, 1.0);
    return a + e * t;
}

// If the foot of the perpendicular falls inside the triangle, the height over the plane is the
// distance; otherwise the nearest edge gives it. A point 3 above the plane, whose foot is 4 from
// the nearest point of the edges, is at a distance of 5.
double DistanceToTriangle(const collpack::MeshPolygon& t, const D3& p)
{
    D3 a = ToD(t.mPoints[0]), b = ToD(t.mPoints[1]), c = ToD(t.mPoints[2]);
    D3 n = Cross(b - a, c - a);
    n = n * (1.0 / std::sqrt(Dot(n, n)));
    double h = Dot(n, p - a);
    D3 q = p - n * h;
    const D3 corners[3] = {a, b, c};
    bool inside = true;
    for (int i = 0; i < 3; ++i)
    {
        inside = inside && Dot(Cross(n, corners[(i + 1) % 3] - corners[i]), q - corners[i]) >= 0;
    }
    if (inside)
    {
        return std::fabs(h);
    }
    double best = 1e30;
    for (int i = 0; i < 3; ++i)
    {
        D3 r = p - ClosestOnSegment(p, corners[i], corners[(i + 1) % 3]);
        best = std::min(best, std::sqrt(Dot(r, r)));
    }
    return best;
}
} // namespace

TEST_F(AABBTreeTest, PackedNormalsDecodeToTheNormalTheyWereMadeFrom)
{
    const collpack::Vec3 normals[] = {
        P(0, 0, 1),
        P(0, 0, -1),
        P(1, 0, 0),
        P(-1, 0, 0),
        P(0, 1, 0),
        P(0, -1, 0),
        P(0.6f, 0.8f, 0),
        P(-0.6f, 0, 0.8f),
        P(0.577350f, -0.577350f, 0.577350f),
        P(0.99f, 0.1f, 0.0995f),
        P(0.0995f, 0.1f, -0.99f),
    };
    for (const collpack::Vec3& n : normals)
    {
        SCOPED_TRACE(testing::Message() << n.x << " " << n.y << " " << n.z);
        uint32_t packed = collpack::EncodePackedNormal(n);
        Vector3 decoded = AABBTree::DecodePackedNormal(packed);
        float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        ExpectVectorNear(decoded, Vector3(n.x / length, n.y / length, n.z / length), 2e-4f);
        // The packer stores outlines in the basis of the normal the engine decodes: both decodings must agree bit
        // for bit.
        collpack::Vec3 tool = collpack::DecodePackedNormal(packed);
        // Comparing bit patterns is stricter than comparing floats, which would let 0 and -0 pass
        // as equal.
        EXPECT_EQ(std::bit_cast<uint32_t>(tool.x), std::bit_cast<uint32_t>(decoded.x));
        EXPECT_EQ(std::bit_cast<uint32_t>(tool.y), std::bit_cast<uint32_t>(decoded.y));
        EXPECT_EQ(std::bit_cast<uint32_t>(tool.z), std::bit_cast<uint32_t>(decoded.z));
    }
}

TEST_F(AABBTreeTest, SegmentThroughStackedQuadsKeepsTheNearestSorted)
{
    Held<AABBTree> tree = MakeTree(StackedQuads(5));
    ASSERT_GT(tree->GetNodeCount(), 0);
    struct Case
    {
        const char* name;
        float from;
        float to;
        int capacity;
        std::vector<float> heights;
    };
    // Nearest means nearest to the segment's start, not to the bottom: downwards with room for
    // two, 5 and 4 must win over 3, 2 and 1, whatever order the tree visits its leaves in.
    const Case cases[] = {
        {"upwards, two", 0.0f, 6.0f, 2, {1.0f, 2.0f}},
        {"downwards, two", 6.0f, 0.0f, 2, {5.0f, 4.0f}},
        {"upwards, all", 0.0f, 6.0f, 8, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}},
        {"from inside, one", 2.5f, 0.0f, 1, {2.0f}},
        {"between two quads", 2.2f, 2.8f, 4, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<HitResultLine> hits(size_t(c.capacity));
        Segment segment(Vector3(0.25f, -0.5f, c.from), Vector3(0.25f, -0.5f, c.to));
        ASSERT_EQ(tree->QuerySegment(segment, hits.data(), c.capacity), int(c.heights.size()));
        for (size_t i = 0; i < c.heights.size(); ++i)
        {
            ExpectVectorNear(hits[i].mPoint, Vector3(0.25f, -0.5f, c.heights[i]));
            // The polygon's own normal is expected for both directions of travel; it is not turned
            // to face the segment's start.
            ExpectVectorNear(hits[i].mNormal, Vector3(0, 0, 1));
            EXPECT_EQ(hits[i].mMaterial, uint16_t(c.heights[i]));
        }
        EXPECT_EQ(tree->QuerySegment(segment, nullptr, 0), c.heights.empty() ? 0 : 1);
    }
}

TEST_F(AABBTreeTest, SegmentCrossingsAtTheLimits)
{
    Held<AABBTree> tree = MakeTree({FloorQuad(0, 0, 1, 1, 0)});
    struct Case
    {
        const char* name;
        Segment segment;
        int hits;
    };
    // Both ends of the segment and the polygon's border belong to the hit. Running in the plane,
    // or from 1e-7 above it to 1e-7 below, does not count as crossing. The slanted segment falls 3
    // in z and meets z = 0 after a third of its length, at x = y = -1 + 1 = 0, which is again a
    // corner.
    const Case cases[] = {
        {"ends on the polygon", Segment(Vector3(0.5f, 0.5f, 1), Vector3(0.5f, 0.5f, 0)), 1},
        {"starts on the polygon", Segment(Vector3(0.5f, 0.5f, 0), Vector3(0.5f, 0.5f, 1)), 1},
        {"through the corner", Segment(Vector3(1, 1, 1), Vector3(1, 1, -1)), 1},
        {"past the edge", Segment(Vector3(1.001f, 0.5f, 1), Vector3(1.001f, 0.5f, -1)), 0},
        {"stops short", Segment(Vector3(0.5f, 0.5f, 1), Vector3(0.5f, 0.5f, 0.001f)), 0},
        {"in the plane", Segment(Vector3(-1, 0.5f, 0), Vector3(2, 0.5f, 0)), 0},
        {"nearly in the plane", Segment(Vector3(-1, 0.5f, 1e-7f), Vector3(2, 0.5f, -1e-7f)), 0},
        {"slanted through", Segment(Vector3(-1, -1, 1), Vector3(2, 2, -2)), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HitResultLine hit;
        EXPECT_EQ(tree->QuerySegment(c.segment, &hit, 1), c.hits);
        // Reversing the segment must not change the answer, so a rule that favoured one end would
        // show up here.
        Segment reversed(c.segment.mEnd, c.segment.mStart);
        EXPECT_EQ(tree->QuerySegment(reversed, nullptr, 0), c.hits);
    }
}

TEST_F(AABBTreeTest, TreeWithoutNodesTestsEveryPolygon)
{
    std::vector<collpack::MeshPolygon> polygons = FloorRow(6);
    // With 64 the six polygons stay in one leaf and the tree has no nodes, so queries go straight
    // to the stream; with 1 they are split. Both forms must give the same hits.
    Held<AABBTree> flat = MakeTree(polygons, 64);
    Held<AABBTree> deep = MakeTree(polygons, 1);
    ASSERT_EQ(flat->GetNodeCount(), 0);
    ASSERT_GT(deep->GetNodeCount(), 0);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        Segment segment(Vector3(i + 0.5f, 0.5f, 1), Vector3(i + 0.5f, 0.5f, -1));
        HitResultLine a, b;
        ASSERT_EQ(flat->QuerySegment(segment, &a, 1), 1);
        ASSERT_EQ(deep->QuerySegment(segment, &b, 1), 1);
        EXPECT_EQ(a.mMaterial, i);
        EXPECT_EQ(b.mMaterial, i);
        HitResultObject hits[8];
        EXPECT_EQ(flat->QuerySphere(Sphere(Vector3(i + 0.5f, 0.5f, 0.2f), 0.3f), hits, 8), 1);
    }
}

TEST_F(AABBTreeTest, SphereQueriesReportContactsWithDepth)
{
    Held<AABBTree> tree = MakeTree(FloorRow(4));
    struct Case
    {
        const char* name;
        Sphere sphere;
        int capacity;
        int count;
        Vector3 point;
        float depth;
    };
    // The depth is the radius less the distance to the nearest point: 0.25 - 0.1 = 0.15, whether
    // the sphere is above a square or beside the last edge at x = 4. Over the edge at x = 1 both
    // squares hold that nearest point and both report it, unless the capacity ends the search
    // after one.
    const Case cases[] = {
        {"centred on a polygon", Sphere(Vector3(0.5f, 0.5f, 0), 0.25f), 4, 1, Vector3(0.5f, 0.5f, 0), 0.25f},
        {"above a polygon", Sphere(Vector3(2.5f, 0.5f, 0.1f), 0.25f), 4, 1, Vector3(2.5f, 0.5f, 0), 0.15f},
        {"beside the last edge", Sphere(Vector3(4.1f, 0.5f, 0), 0.25f), 4, 1, Vector3(4, 0.5f, 0), 0.15f},
        {"over a shared edge", Sphere(Vector3(1, 0.5f, 0.1f), 0.25f), 4, 2, Vector3(1, 0.5f, 0), 0.15f},
        {"capacity one stops", Sphere(Vector3(1, 0.5f, 0.1f), 0.25f), 1, 1, Vector3(1, 0.5f, 0), 0.15f},
        {"out of reach", Sphere(Vector3(2.5f, 0.5f, 0.3f), 0.25f), 4, 0, Vector3(), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HitResultObject hits[4];
        ASSERT_EQ(tree->QuerySphere(c.sphere, hits, c.capacity), c.count);
        for (int i = 0; i < c.count; ++i)
        {
            ExpectVectorNear(hits[i].mPoint, c.point);
            // The plane's normal is expected even where the sphere touches from the side.
            ExpectVectorNear(hits[i].mNormal, Vector3(0, 0, 1));
            EXPECT_NEAR(hits[i].mDepth, c.depth, 1e-5f);
        }
        EXPECT_EQ(tree->QuerySphere(c.sphere, nullptr, 0), c.count > 0 ? 1 : 0);
    }
}

TEST_F(AABBTreeTest, GatheringStopsPastThirtyTwoPolygons)
{
    for (int count : {1, 32, 33, 40})
    {
        SCOPED_TRACE(count);
        Held<AABBTree> tree = MakeTree(FloorRow(count), 2);
        CollisionCandidateStream stream;
        stream.Append(0x1234); // what an earlier tree left
        Box all(Vector3(-1, -1, -1), Vector3(float(count) + 1, 2, 1));
        ASSERT_TRUE(tree->GatherPolygons(all, stream));
        if (count <= 32)
        {
            // One word left from before, the marker, a word per polygon and a closing 0: with 32
            // polygons that makes 35.
            ASSERT_EQ(stream.GetCount(), 1 + 1 + count + 1);
            EXPECT_EQ(stream.GetWord(1), AABBTree::kMarkerList);
            EXPECT_EQ(stream.GetWord(stream.GetCount() - 1), 0u);
        }
        else
        {
            // Past 32 polygons no list remains and a lone marker word takes its place, telling the
            // later query to walk the tree.
            ASSERT_EQ(stream.GetCount(), 2);
            EXPECT_EQ(stream.GetWord(1) & AABBTree::kMarkerByte, AABBTree::kMarkerUseTree);
        }
        // Gathered or not, the sphere answers as the tree does.
        Sphere sphere(Vector3(0.5f, 0.5f, 0.1f), 0.6f);
        HitResultObject direct[4];
        HitResultObject gathered[4];
        int expected = tree->QuerySphere(sphere, direct, 4);
        stream.Rewind();
        EXPECT_EQ(stream.Read(), 0x1234u);
        // Reading starts at the tree's own marker, right after the older word has been taken. It
        // has to finish exactly at the end of its entry, or the next tree in a shared stream would
        // start in the wrong place.
        ASSERT_EQ(tree->QuerySphereGathered(stream, sphere, gathered, 4), expected);
        EXPECT_EQ(stream.GetPosition(), stream.GetCount());
        for (int i = 0; i < expected; ++i)
        {
            ExpectVectorNear(gathered[i].mPoint, direct[i].mPoint);
            EXPECT_EQ(gathered[i].mMaterial, direct[i].mMaterial);
        }
    }
    Held<AABBTree> tree = MakeTree(FloorRow(4));
    CollisionCandidateStream stream;
    EXPECT_FALSE(tree->GatherPolygons(Box(Vector3(10, 10, 10), Vector3(11, 11, 11)), stream));
}

TEST_F(AABBTreeTest, PolygonsInBoxCarryOutlinePlaneAndMaterial)
{
    Held<AABBTree> tree = MakeTree(FloorRow(4));
    PolygonHitResult results[4];
    ASSERT_EQ(tree->QueryPolygonsInBox(Box(Vector3(1.2f, 0.2f, -0.1f), Vector3(2.5f, 0.4f, 0.1f)), results, 4), 2);
    bool seen[4] = {};
    // The order of results is not assumed: the whole array is walked, records without points are
    // passed over, and the material marks which squares came. The box spans x from 1.2 to 2.5, so
    // they must be 1 and 2.
    for (PolygonHitResult& result : results)
    {
        if (result.mPoints.IsEmpty())
        {
            continue;
        }
        ASSERT_LT(result.mMaterial, 4);
        seen[result.mMaterial] = true;
        EXPECT_EQ(result.mPoints.GetCount(), 4);
        EXPECT_FLOAT_EQ(result.mPlane.z, 1.0f);
        EXPECT_FLOAT_EQ(result.mPlane.w, 0.0f);
    }
    EXPECT_TRUE(seen[1] && seen[2]);
    EXPECT_EQ(tree->QueryPolygonsInBox(Box(Vector3(1.2f, 0.2f, -0.1f), Vector3(2.5f, 0.4f, 0.1f)), results, 1), 1);
    EXPECT_EQ(tree->QueryPolygonsInBox(Box(Vector3(1.2f, 0.2f, 0.1f), Vector3(2.5f, 0.4f, 0.2f)), nullptr, 0), 0);
}

TEST_F(AABBTreeTest, CachedSegmentTestTrustsOnlyItsOwnLoad)
{
    Held<AABBTree> tree = MakeTree(FloorRow(8));
    CollisionBlockerCache cache;
    Segment down(Vector3(5.5f, 0.5f, 1), Vector3(5.5f, 0.5f, -1));
    // The first call has nothing to reuse and fills two words of the cache: kTreeFirst identifies
    // the load and kTreeSecond is the word offset of the blocking polygon. A repeat must keep that
    // offset.
    ASSERT_TRUE(tree->TestSegmentCached(cache, down));
    uintptr_t remembered = cache.mWords[CollisionBlockerCache::kTreeSecond];
    EXPECT_NE(cache.mWords[CollisionBlockerCache::kTreeFirst], 0u);
    EXPECT_TRUE(tree->TestSegmentCached(cache, down));
    EXPECT_EQ(cache.mWords[CollisionBlockerCache::kTreeSecond], remembered);
    // This segment stops at 0.5, above the floor. The remembered polygon has to be tested against
    // the new segment, not taken as an answer.
    EXPECT_FALSE(tree->TestSegmentCached(cache, Segment(Vector3(5.5f, 0.5f, 1), Vector3(5.5f, 0.5f, 0.5f))));

    // Reloaded, the old offset lands inside the vertices of one large polygon far away: the cache must be ignored,
    // not followed into the middle of a record.
    CollisionBlockerCache stale = cache;
    collpack::MeshPolygon disc;
    for (int i = 0; i < 64; ++i)
    {
        float angle = float(i) * 6.2831853f / 64.0f;
        disc.mPoints.push_back(P(100.0f + std::cos(angle), 100.0f + std::sin(angle), 0.0f));
    }
    ASSERT_TRUE(ReadImage(*tree.Get(), TreeImage({disc})));
    // The old offset is still within the new stream, so a range check alone would not turn it
    // away; the identity of the load has to.
    ASSERT_LT(remembered, uintptr_t(tree->GetWordCount()));
    EXPECT_FALSE(tree->TestSegmentCached(stale, down));
    // Reloaded with the same polygons, a stale cache is not trusted but made afresh for the new load.
    ASSERT_TRUE(ReadImage(*tree.Get(), TreeImage(FloorRow(8))));
    // cache still names the first load. The image holds the same polygons, so the offset would
    // even fit, yet the identity word must change.
    CollisionBlockerCache renewed = cache;
    EXPECT_TRUE(tree->TestSegmentCached(renewed, down));
    EXPECT_NE(renewed.mWords[CollisionBlockerCache::kTreeFirst], cache.mWords[CollisionBlockerCache::kTreeFirst]);
    // Another tree's cache is not that tree's either: it is made afresh too.
    Held<AABBTree> other = MakeTree(FloorRow(8));
    CollisionBlockerCache foreign = renewed;
    EXPECT_TRUE(other->TestSegmentCached(foreign, down));
    EXPECT_NE(foreign.mWords[CollisionBlockerCache::kTreeFirst], renewed.mWords[CollisionBlockerCache::kTreeFirst]);
}

TEST_F(AABBTreeTest, AgreesWithBruteForceOnRandomSegmentsAndSpheres)
{
    std::vector<collpack::MeshPolygon> soup = RandomSoup(1000, 24);
    Held<AABBTree> tree = MakeTree(soup, 4);
    ASSERT_GT(tree->GetNodeCount(), 100);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-12.0f, 12.0f);
    std::uniform_real_distribution<float> step(-4.0f, 4.0f);
    std::uniform_real_distribution<float> size(0.05f, 2.0f);
    int unsure = 0;
    int hits = 0;
    for (int i = 0; i < 10000; ++i)
    {
        Vector3 p0(place(random), place(random), place(random));
        Vector3 p1 = p0 + Vector3(step(random), step(random), step(random));
        bool expected = false;
        bool doubt = false;
        double nearest = 2.0;
        for (const collpack::MeshPolygon& t : soup)
        {
            double along = 0.0;
            Verdict v = SegmentAgainstTriangle(t, ToD(p0), ToD(p1), along);
            // One doubtful triangle spoils the sample even if another gives a clear hit, because
            // the expected count or nearest point could change with it.
            doubt = doubt || v == Verdict::Unsure;
            if (v == Verdict::Hit)
            {
                expected = true;
                nearest = std::min(nearest, along);
            }
        }
        if (doubt)
        {
            ++unsure;
            continue;
        }
        SCOPED_TRACE(i);
        HitResultLine hit;
        int count = tree->QuerySegment(Segment(p0, p1), &hit, 1);
        ASSERT_EQ(count, expected ? 1 : 0);
        ASSERT_EQ(tree->QuerySegment(Segment(p0, p1), nullptr, 0), count);
        if (expected)
        {
            ++hits;
            D3 point = ToD(p0) + (ToD(p1) - ToD(p0)) * nearest;
            // A segment that grazes a polygon moves its crossing far for a small tilt of the plane.
            ExpectVectorNear(hit.mPoint, Vector3(float(point.x), float(point.y), float(point.z)), 1e-2f);
        }
    }
    for (int i = 0; i < 10000; ++i)
    {
        Sphere sphere(Vector3(place(random), place(random), place(random)), size(random));
        int expected = 0;
        bool doubt = false;
        for (const collpack::MeshPolygon& t : soup)
        {
            double distance = DistanceToTriangle(t, ToD(sphere.mCentre));
            doubt = doubt || std::fabs(distance - sphere.mRadius) < kAmbiguity;
            expected += distance <= sphere.mRadius ? 1 : 0;
        }
        if (doubt)
        {
            ++unsure;
            continue;
        }
        SCOPED_TRACE(i);
        std::vector<HitResultObject> records(1000);
        ASSERT_EQ(tree->QuerySphere(sphere, records.data(), 1000), expected);
        ASSERT_EQ(tree->QuerySphere(sphere, nullptr, 0), expected > 0 ? 1 : 0);
        hits += expected > 0 ? 1 : 0;
    }
    // Of 20000 samples fewer than a twentieth may be thrown away, and over 2000 must hit
    // something, or the agreement would rest on too few cases.
    EXPECT_LT(unsure, 1000);
    EXPECT_GT(hits, 2000);
}

TEST_F(AABBTreeTest, MalformedImagesAreRefusedWithAReport)
{
    std::vector<uint8_t> good = TreeImage(FloorRow(6), 1);
    ASSERT_GE(WordAt(good, kNodeCountOffset), 3u);
    // Node 0's first link is an inner node in this fixture, so it can be bent.
    ASSERT_EQ(LinkAt(good, 0, 0) & kLeaf, 0u);
    // Taken from the intact image, since a spoilt node count would send WordCountOffset elsewhere.
    size_t wordsAt = WordCountOffset(good);
    uint32_t words = WordAt(good, wordsAt);
    size_t streamAt = wordsAt + 4;
    auto spoil = [&](auto change)
    {
        std::vector<uint8_t> image = good;
        change(image);
        return image;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> image;
        const char* phrase;
    };
    // Clearing the index bits makes node 0 its own child; setting the low 16 of them asks for node
    // 65535 or later. An offset of 1 points into the middle of the first record, and 0x7fff
    // vertices need far more words than this small stream holds. The phrase must appear in the
    // report, which ties the refusal to the damage made.
    const Case cases[] = {
        {"negative node count", spoil([](auto& i) { PutWordAt(i, kNodeCountOffset, 0xffffffffu); }), "node count"},
        {"node count past the end", spoil([](auto& i) { PutWordAt(i, kNodeCountOffset, 100000); }), "node count"},
        {"negative word count", spoil([&](auto& i) { PutWordAt(i, wordsAt, 0x80000000u); }), "word count"},
        {"word count past the end", spoil([&](auto& i) { PutWordAt(i, wordsAt, words + 2); }), "word count"},
        {"child points back", spoil([](auto& i) { PutLinkAt(i, 0, 0, LinkAt(i, 0, 0) & ~kIndexMask); }), "child"},
        {"child past the nodes", spoil([](auto& i) { PutLinkAt(i, 0, 0, LinkAt(i, 0, 0) | 0xffff); }), "child"},
        {"child closes a cycle",
         spoil(
             [](auto& i)
             {
                 uint32_t child = LinkAt(i, 0, 0) & kIndexMask;
                 // The child now names itself as its second child, with the link's top three bits
                 // kept, so following the links would never end.
                 PutLinkAt(i, int(child), 1, (LinkAt(i, int(child), 1) & 0xe00000u) | child);
             }),
         "cycle"},
        {"child used twice",
         spoil([](auto& i) { PutLinkAt(i, 0, 1, (LinkAt(i, 0, 1) & 0xe00000u) | (LinkAt(i, 0, 0) & kIndexMask)); }),
         "child"},
        {"leaf past the stream", spoil([&](auto& i) { PutLinkAt(i, 0, 1, kLeaf | (words + 5)); }), "leaf"},
        {"leaf inside a record", spoil([](auto& i) { PutLinkAt(i, 0, 1, kLeaf | 1); }), "leaf"},
        {"polygon past the stream",
         spoil([&](auto& i) { PutWordAt(i, streamAt, (WordAt(i, streamAt) & ~0x7fffu) | 0x7fff); }), "runs past"},
        {"inverted child range",
         spoil(
             [](auto& i)
             {
                 size_t node = kFirstNodeOffset;
                 i[node + 0] = 200; // minQ x
                 i[node + 3] = 100; // maxQ x
                 PutLinkAt(i, 0, 0, LinkAt(i, 0, 0) | 1u << 23);
                 PutLinkAt(i, 0, 1, LinkAt(i, 0, 1) | 1u << 23);
             }),
         "inverted"},
        {"bounds not a number", spoil([](auto& i) { PutWordAt(i, 0, 0x7fc00000u); }), "bounds"},
        {"bounds inside out", spoil([](auto& i) { PutWordAt(i, 12, std::bit_cast<uint32_t>(-100.0f)); }), "bounds"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SystemReportCapture reports;
        Held<AABBTree> tree(new AABBTree());
        EXPECT_FALSE(ReadImage(*tree.Get(), c.image));
        EXPECT_TRUE(SystemReportCapture::Contains(c.phrase)) << (reports.Reports().empty() ? "" : reports.Reports()[0]);
        EXPECT_FALSE(tree->IsLoaded());
        // A refused image leaves a tree that can still be asked: the segment would cross square 0
        // of the good image and must find nothing here.
        EXPECT_EQ(tree->QuerySegment(Segment(Vector3(0.5f, 0.5f, 1), Vector3(0.5f, 0.5f, -1)), nullptr, 0), 0);
    }

    // No polygon record ends the leaf of a tree without nodes.
    std::vector<uint8_t> single = TreeImage({FloorQuad(0, 0, 1, 1, 0)}, 4);
    ASSERT_EQ(WordAt(single, kNodeCountOffset), 0u);
    // With no nodes the word count sits where the first node would be, and the first record's
    // header follows it. Bit 15 of the header marks the last record of a leaf; without it a reader
    // would run on past the stream's end.
    PutWordAt(single, kFirstNodeOffset + 4, WordAt(single, kFirstNodeOffset + 4) & ~0x8000u);
    {
        SystemReportCapture reports;
        Held<AABBTree> tree(new AABBTree());
        EXPECT_FALSE(ReadImage(*tree.Get(), single));
        EXPECT_TRUE(SystemReportCapture::Contains("ends the leaf"));
    }
}

TEST_F(AABBTreeTest, NodesInAnyOrderAndDegeneratePolygonsAreTaken)
{
    std::vector<uint8_t> good = TreeImage(FloorRow(6), 1);
    int nodes = int(WordAt(good, kNodeCountOffset));
    ASSERT_GE(nodes, 3);
    Held<AABBTree> reference(new AABBTree());
    ASSERT_TRUE(ReadImage(*reference.Get(), good));

    // The same tree with every node but the root in reverse order, so that children sit below their parents.
    std::vector<uint8_t> reordered = good;
    // The root must stay at 0, where a walk begins. The rest are mirrored: with 5 nodes, 1 to 4
    // become 4, 3, 2 and 1.
    auto moved = [&](int index) { return index == 0 ? 0 : nodes - index; };
    bool childBelowParent = false;
    for (int n = 0; n < nodes; ++n)
    {
        std::memcpy(reordered.data() + kFirstNodeOffset + AABBTree::kNodeBytes * size_t(moved(n)),
                    good.data() + kFirstNodeOffset + AABBTree::kNodeBytes * size_t(n), AABBTree::kNodeBytes);
        for (int which = 0; which < 2; ++which)
        {
            uint32_t link = LinkAt(good, n, which);
            // Leaf links are left alone, for they point into the polygon stream, which has not
            // moved. Inner links get their child's new index and keep the bits above it.
            if ((link & kLeaf) == 0)
            {
                int child = moved(int(link & kIndexMask));
                childBelowParent = childBelowParent || child < moved(n);
                PutLinkAt(reordered, moved(n), which, (link & ~kIndexMask) | uint32_t(child));
            }
        }
    }
    ASSERT_TRUE(childBelowParent);

    // The first record (a leaf of its own) split into a one-vertex record and two empty ones, the last ending the
    // leaf: the stream stays whole records, but that square has nothing a query could meet.
    size_t streamAt = WordCountOffset(good) + 4;
    uint32_t header = WordAt(good, streamAt);
    // The header's low 15 bits are the vertex count, bit 15 ends the leaf and the upper half is
    // the material, here the square's index.
    ASSERT_EQ(header & 0xffffu, 0x8000u | 4u);
    int lostSquare = int(header >> 16);
    std::vector<uint8_t> degenerate = good;
    // A record takes 3 words and 2 more per vertex, so the square has 3 + 2 * 4 = 11. One vertex
    // takes 5 and the two empty records 3 each: 5 + 3 + 3 = 11, with new headers at words 0, 5 and
    // 8. Only the last carries the bit that ends the leaf; set earlier, it would cut the leaf
    // short.
    PutWordAt(degenerate, streamAt, (header & 0xffff0000u) | 1u);
    PutWordAt(degenerate, streamAt + 4 * 5, 0);
    PutWordAt(degenerate, streamAt + 4 * 8, 0x8000u);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> image;
        int lost;
    };
    const Case cases[] = {
        {"children below their parents", reordered, -1},
        {"degenerate polygons", degenerate, lostSquare},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SystemReportCapture reports;
        Held<AABBTree> tree(new AABBTree());
        ASSERT_TRUE(ReadImage(*tree.Get(), c.image));
        EXPECT_TRUE(reports.Reports().empty());
        for (int square = 0; square < 6; ++square)
        {
            SCOPED_TRACE(square);
            // Keeps the queries within their own square: the sphere spans 0.1 to 0.5 of it and the
            // box 0.3 to 0.5, so a neighbour cannot stand in for a lost one.
            float x = float(square) + 0.3f;
            int expected = square == c.lost ? 0 : 1;
            HitResultLine line;
            HitResultLine referenceLine;
            Segment segment(Vector3(x, 0.5f, 1), Vector3(x, 0.5f, -1));
            ASSERT_EQ(tree->QuerySegment(segment, &line, 1), expected);
            ASSERT_EQ(reference->QuerySegment(segment, &referenceLine, 1), 1);
            if (expected == 1)
            {
                EXPECT_EQ(line.mPoint, referenceLine.mPoint);
                EXPECT_EQ(line.mMaterial, referenceLine.mMaterial);
            }
            CollisionBlockerCache cache;
            EXPECT_EQ(tree->TestSegmentCached(cache, segment), expected == 1);
            HitResultObject objects[4];
            Sphere sphere(Vector3(x, 0.5f, 0.1f), 0.2f);
            EXPECT_EQ(tree->QuerySphere(sphere, objects, 4), expected);
            EXPECT_EQ(tree->SweepSphere(Vector3(x, 0.5f, 1), Vector3(x, 0.5f, -1), nullptr, 0.2f), expected == 1);
            Box around(Vector3(x, 0.4f, -0.1f), Vector3(x + 0.2f, 0.6f, 0.1f));
            PolygonHitResult polygons[2];
            EXPECT_EQ(tree->QueryPolygonsInBox(around, polygons, 2), expected);
            CollisionCandidateStream gathered;
            EXPECT_EQ(tree->GatherPolygons(around, gathered), expected == 1);
        }
    }
}

TEST_F(AABBTreeTest, EveryTruncationOfAnImageIsRefused)
{
    std::vector<uint8_t> good = TreeImage(FloorRow(5), 1);
    SystemReportCapture reports;
    // Cuts at each byte, so the end falls inside the bounds, the counts, the nodes and the records
    // in turn. The full image is loaded afterwards to show that the missing bytes caused the
    // refusals.
    for (size_t length = 0; length < good.size(); ++length)
    {
        SCOPED_TRACE(length);
        Held<AABBTree> tree(new AABBTree());
        EXPECT_FALSE(ReadImage(*tree.Get(), std::vector<uint8_t>(good.begin(), good.begin() + long(length))));
        EXPECT_FALSE(tree->IsLoaded());
    }
    Held<AABBTree> tree(new AABBTree());
    EXPECT_TRUE(ReadImage(*tree.Get(), good));
    EXPECT_TRUE(tree->IsLoaded());
}

TEST_F(AABBTreeTest, StreamingStepsLoadAndClearTheImage)
{
    std::vector<uint8_t> image = TreeImage(FloorRow(3), 1);
    Held<AABBTree> tree(new AABBTree());
    EXPECT_TRUE(tree->IsStreamable());
    uint32_t size = uint32_t(image.size());
    Array<ReadChunk> chunks;
    ASSERT_TRUE(tree->StreamStep(StreamBegin, &chunks, size));
    // The tree asks for one block, aligned to 64 bytes and a multiple of 64 long, so it may be
    // larger than the image: 100 bytes would need at least 128.
    ASSERT_EQ(chunks.GetCount(), 1);
    EXPECT_EQ(chunks[0].mSize % 64, 0u);
    EXPECT_GE(chunks[0].mSize, size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(chunks[0].mDestination) % 64, 0u);
    std::memset(chunks[0].mDestination, 0, chunks[0].mSize);
    // Plays the part of the reader: the bytes have to be in place before StreamComplete, after
    // which the list of chunks must be empty.
    std::memcpy(chunks[0].mDestination, image.data(), size);
    EXPECT_TRUE(tree->StreamStep(StreamComplete, &chunks, size));
    EXPECT_EQ(chunks.GetCount(), 0);
    EXPECT_TRUE(tree->IsDataLoaded());
    uint32_t histogram[2] = {};
    tree->CountMaterials(histogram, 2); // material 2 is past the histogram
    EXPECT_EQ(histogram[0], 1u);
    EXPECT_EQ(histogram[1], 1u);
    EXPECT_GE(tree->GetMemorySize(), uint32_t(sizeof(AABBTree)) + 12u * uint32_t(tree->GetNodeCount()));

    // A second load begins while the first is still held. Aborting it must drop the request and
    // leave the older data loaded.
    ASSERT_TRUE(tree->StreamStep(StreamBegin, &chunks, size));
    EXPECT_TRUE(tree->StreamStep(StreamAbort, &chunks, size));
    EXPECT_EQ(chunks.GetCount(), 0);
    EXPECT_TRUE(tree->IsDataLoaded());

    EXPECT_TRUE(tree->StreamStep(StreamUnload, &chunks, 0));
    EXPECT_FALSE(tree->IsDataLoaded());
    EXPECT_EQ(tree->QuerySphere(Sphere(Vector3(0.5f, 0.5f, 0), 1.0f), nullptr, 0), 0);
    EXPECT_FALSE(tree->StreamStep(7, &chunks, size));
}

TEST_F(AABBTreeTest, SampleRoomCollisionHoldsItsSurfaces)
{
    // As the data build packs it.
    collpack::ImportOptions options;
    options.mMaterialIds = {{"floor", 1}, {"wall", 2}, {"ceiling", 3}, {"ramp", 4}, {"pillar", 5}};
    std::vector<collpack::MeshPolygon> room;
    std::string message;
    ASSERT_TRUE(collpack::ImportMesh(DROVMARK_TEST_DATA "/../../data/collision/room.obj", options, room, message))
        << message;
    Held<AABBTree> tree(new AABBTree());
    ASSERT_TRUE(ReadImage(*tree.Get(), collpack::BuildAABBTreeImage(room, collpack::TreeOptions())));
    struct Case
    {
        const char* name;
        Segment segment;
        Vector3 point;
        Vector3 normal;
        uint16_t material;
    };
    // The ramp rises 1 for a run of 3, so its upward normal is (-1, 0, 3) divided by its length,
    // the square root of 10.
    const float slope = 1.0f / std::sqrt(10.0f);
    const Case cases[] = {
        {"floor", Segment(Vector3(0, 0, 2), Vector3(0, 0, -1)), Vector3(0, 0, 0), Vector3(0, 0, 1), 1},
        {"ceiling", Segment(Vector3(0, 0, 2), Vector3(0, 0, 4)), Vector3(0, 0, 3), Vector3(0, 0, -1), 3},
        {"east wall", Segment(Vector3(0, 0, 1), Vector3(5, 0, 1)), Vector3(4, 0, 1), Vector3(-1, 0, 0), 2},
        {"ramp", Segment(Vector3(2.5f, -2, 2), Vector3(2.5f, -2, -1)), Vector3(2.5f, -2, 0.5f),
         Vector3(-slope, 0, 3 * slope), 4},
        {"pillar", Segment(Vector3(0, 1, 1), Vector3(-3, 1, 1)), Vector3(-1.5f, 1, 1), Vector3(1, 0, 0), 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HitResultLine hit;
        ASSERT_EQ(tree->QuerySegment(c.segment, &hit, 1), 1);
        ExpectVectorNear(hit.mPoint, c.point, 1e-4f);
        ExpectVectorNear(hit.mNormal, c.normal, 1e-4f);
        EXPECT_EQ(hit.mMaterial, c.material);
    }
    HitResultSweptObject landing;
    // The sphere comes to rest with its centre one radius above the floor, at 0 + 0.5, and that
    // centre is what mPosition holds.
    ASSERT_TRUE(tree->SweepSphere(Vector3(0, 0, 2), Vector3(0, 0, -1), &landing, 0.5f));
    ExpectVectorNear(landing.mPosition, Vector3(0, 0, 0.5f), 1e-4f);
}

TEST_F(AABBTreeTest, ObjectFilesCarryTheImageWithTheRecord)
{
    MountTableGuard mounts;
    SystemReportCapture reports;
    RegisterCollision();
    MemoryFileDevice* device = new MemoryFileDevice("mem:");
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));
    std::vector<uint8_t> image = TreeImage(FloorRow(3), 1);
    auto file = [](const std::vector<uint8_t>& bytes)
    {
        CoreFileWriter writer;
        CoreFileWriter::Record& trees = writer.AddRecord("AABBTree");
        // The tree's image, then a word that must still be read where it lies.
        trees.AddObject(1).OwnData().Bytes(std::string(bytes.begin(), bytes.end())).U32(0);
        std::string built;
        std::string error;
        EXPECT_TRUE(writer.Build(built, error)) << error;
        return built;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> image;
        bool loads;
    };
    std::vector<uint8_t> spoilt = image;
    PutWordAt(spoilt, kNodeCountOffset, 100000);
    const Case cases[] = {{"whole", image, true}, {"spoilt", spoilt, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new database per case, so the search for a left-over tree after the spoilt file cannot
        // find the one loaded before.
        ObjectDatabase* database = new ObjectDatabase();
        device->SetFile("tree.core", file(c.image));
        Array<CoreObject*> loaded;
        ASSERT_EQ(ReadBinaryFile("mem:tree.core", database, nullptr, &loaded, nullptr, nullptr), c.loads);
        if (c.loads)
        {
            ASSERT_EQ(loaded.GetCount(), 1);
            auto* tree = RttiCast<AABBTree>(loaded[0]);
            ASSERT_NE(tree, nullptr);
            EXPECT_EQ(tree->GetNodeCount(), int(WordAt(image, kNodeCountOffset)));
            HitResultLine hit;
            ASSERT_EQ(tree->QuerySegment(Segment(Vector3(2.5f, 0.5f, 1), Vector3(2.5f, 0.5f, -1)), &hit, 1), 1);
            EXPECT_EQ(hit.mMaterial, 2);
        }
        else
        {
            EXPECT_TRUE(SystemReportCapture::Contains("node count"));
            EXPECT_EQ(database->FindFirstObjectOfClass(&AABBTree::StaticClassDescriptor), nullptr);
        }
        // The references handed out by the load are given up first; then the database is emptied
        // and deleted.
        for (CoreObject* object : loaded)
        {
            object->Release();
        }
        database->RemoveAllObjects();
        delete database;
    }
}
