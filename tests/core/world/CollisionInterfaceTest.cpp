/*
 * Checks the collision contract from single hit records up to the candidate stream. Small
 * collidables that find nothing, count their calls or write their own payload take the place of
 * real shapes, so a test can tell which base class default ran. Hits go to world space by a matrix
 * and its inverse, and filters decide by an object's group bits. A stream is filled by
 * GatherObject, closed by Finish, rewound, and walked with NextAccepted, which stops at the
 * payload of the object it returns. The last tests sort line hits along a direction.
 */
#include "core/world/CollisionInterface.h"

#include "base/math/Plane.h"
#include "tests/core/ObjectTestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// A collidable that answers every query with no hit, except that its sphere queries count their calls.
class QuietCollidable : public CollidableObject
{
public:
    // Empty bounds don't keep the object out of a stream: the gather tests below still get a block
    // for it.
    Box GetBounds() const override { return Box::Empty; }
    int QuerySphere(const Sphere&, HitResultObject*, int, const CollisionFilter&) override
    {
        // The counts show whether the gathered queries end up in these plain ones.
        ++mSphereQueries;
        return 0;
    }
    bool SweepSphere(const Vector3&, const Vector3&, HitResultSweptObject*, const CollisionFilter&, float) override
    {
        ++mSphereSweeps;
        return false;
    }

    int mSphereQueries = 0;
    int mSphereSweeps = 0;
};

// An engine object that answers collision queries.
class FxCollidable : public CoreObject, public QuietCollidable
{
    DROVMARK_DECLARE_CLASS(FxCollidable)
};

DROVMARK_DEFINE_CLASS(FxCollidable, CoreObject)
{
    // The macro above names CoreObject as the base; this adds the collision side, so that casts
    // can cross between the two. QuietCollidable lies between them in C++ but is not named here.
    DROVMARK_BASE(CollidableObject);
}

// A collidable that is no engine object.
class BareCollidable : public QuietCollidable
{
};

void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// A rigid matrix: a turn of 30 degrees (pi / 6) about z and a shift, with no scale, so directions
// keep their length.
Matrix4x4 Placement()
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetRotationZ(0.5235988f);
    m.SetTranslation(Vector3(1.0f, 2.0f, 3.0f));
    return m;
}
} // namespace

TEST(CollisionInterface, HitRecordsStartEmptyAndCastAmongTheirKinds)
{
    HitResultSweptObject swept;
    EXPECT_EQ(swept.mCollidable, nullptr);
    EXPECT_EQ(swept.mMaterial, 0);
    EXPECT_EQ(swept.mPartIndex, 0xffff);
    EXPECT_EQ(swept.mPose, nullptr);
    BaseHitResult* base = &swept;
    EXPECT_EQ(RttiCast<HitResultSweptObject>(base), &swept);
    // The record's real kind decides, not the pointer's type, so a cast to another kind of hit
    // gives null.
    EXPECT_EQ(RttiCast<HitResultLine>(base), nullptr);
    EXPECT_EQ(RttiCast<BaseHitResult>(base), base);
    HitResultObject object;
    EXPECT_EQ(object.mDepth, 0.0f);
    EXPECT_FALSE(HitResultLine::StaticRttiNode.IsAbstract());
    EXPECT_TRUE(CollisionInterface::StaticRttiNode.IsAbstract());
    EXPECT_TRUE(CollidableObject::StaticRttiNode.IsAbstract());
}

TEST(CollisionInterface, TheHitObjectBehindAHit)
{
    BaseHitResult hit;
    EXPECT_EQ(hit.GetCoreObject(), nullptr);

    FxCollidable collidable;
    hit.mCollidable = &collidable;
    // The collision part and the CoreObject part are different bases of one object, so the
    // expected pointer is formed with a static_cast, which adjusts the address.
    EXPECT_EQ(hit.GetCoreObject(), static_cast<CoreObject*>(&collidable));
    EXPECT_EQ(RttiCast<KdTreeObject>(hit.mCollidable), static_cast<KdTreeObject*>(&collidable));
    // Bits 26, 27 and 28 are set from the start. The default filter has the same mask, so an
    // object whose group was not changed passes it.
    EXPECT_EQ(collidable.mGroup, 0x1c000000u);

    BareCollidable bare;
    hit.mCollidable = &bare;
    EXPECT_EQ(hit.GetCoreObject(), nullptr);
    // The kd-tree part lies behind the interface's part.
    KdTreeObject* part = RttiCast<KdTreeObject>(static_cast<CollisionInterface*>(&bare));
    EXPECT_EQ(part, static_cast<KdTreeObject*>(&bare));
    EXPECT_NE(static_cast<void*>(part), static_cast<void*>(&bare));
}

TEST(CollisionInterface, TransformsIntoWorldSpace)
{
    // The identity keeps point and normal, and makes the normal unit length.
    BaseHitResult hit;
    hit.mPoint = Vector3(1.0f, 2.0f, 3.0f);
    // This normal has length 5, so the unit result is (0, 3/5, 4/5).
    hit.mNormal = Vector3(0.0f, 3.0f, 4.0f);
    hit.Transform(Matrix4x4::Identity, Matrix4x4::Identity);
    ExpectNear(hit.mPoint, Vector3(1.0f, 2.0f, 3.0f), "identity point");
    ExpectNear(hit.mNormal, Vector3(0.0f, 0.6f, 0.8f), "identity normal");

    // A rigid placement moves the point and turns the normal with it.
    Matrix4x4 m = Placement();
    Matrix4x4 n;
    // Transform takes the matrix together with its inverse: points go through the matrix, while a
    // normal needs the transpose of the inverse to stay perpendicular to its surface.
    n.InverseAffine(m);
    HitResultSweptObject swept;
    swept.mPoint = Vector3(1.0f, 0.0f, 0.0f);
    swept.mNormal = Vector3(1.0f, 0.0f, 0.0f);
    // The swept record has a position besides the hit point. It moves as a point too, translation
    // included.
    swept.mPosition = Vector3(0.0f, 1.0f, 0.0f);
    swept.Transform(m, n);
    ExpectNear(swept.mPoint, m.TransformPoint(Vector3(1.0f, 0.0f, 0.0f)), "rigid point");
    ExpectNear(swept.mNormal, m.TransformDirection(Vector3(1.0f, 0.0f, 0.0f)), "rigid normal");
    ExpectNear(swept.mPosition, m.TransformPoint(Vector3(0.0f, 1.0f, 0.0f)), "rigid position");

    // Under a stretch the normal stays perpendicular to the surface: the plane x + y = 0 stretched along x by 2
    // has the normal (1, 2, 0) / sqrt(5).
    Matrix4x4 stretch = Matrix4x4::Identity;
    stretch.SetScale(Vector3(2.0f, 1.0f, 1.0f));
    Matrix4x4 inverse;
    inverse.InverseAffine(stretch);
    BaseHitResult stretched;
    stretched.mPoint = Vector3(1.0f, -1.0f, 0.0f);
    stretched.mNormal = Vector3(0.70710677f, 0.70710677f, 0.0f);
    // The inverse transpose scales x by 1/2: (0.707, 0.707, 0) becomes (0.354, 0.707, 0), and at
    // unit length (0.447, 0.894, 0). Stretching the normal like a point would give (2, 1, 0) /
    // sqrt(5) instead.
    stretched.Transform(stretch, inverse);
    ExpectNear(stretched.mPoint, Vector3(2.0f, -1.0f, 0.0f), "stretched point");
    ExpectNear(stretched.mNormal, Vector3(0.4472136f, 0.8944272f, 0.0f), "stretched normal");
}

TEST(CollisionInterface, PolygonHitsKeepTheirCorners)
{
    Matrix4x4 m = Placement();
    Matrix4x4 n;
    n.InverseAffine(m);
    Vector4 plane(0.0f, 0.0f, 1.0f, -2.0f); // z = 2
    Array<Vector2> points;
    points.Add(Vector2(0.0f, 0.0f));
    points.Add(Vector2(1.0f, 0.0f));
    // The two legs differ, 1 and 1.5, so exchanged tangents would give wrong corners.
    points.Add(Vector2(0.0f, 1.5f));

    // The corners in 3D before and after, each rebuilt from its plane and tangent basis.
    auto corners = [](const Vector4& p, const Array<Vector2>& in)
    {
        Vector3 t1;
        Vector3 t2;
        MakeTangentBasis(p.GetVector3(), t1, t2);
        std::vector<Vector3> out;
        for (const Vector2& q : in)
        {
            // -w times the normal is the point of the plane nearest the origin, here 2 * (0, 0, 1)
            // = (0, 0, 2); the 2D point is added along the two tangents.
            out.push_back(Vector3(-p.w * p.x + t1.x * q.x + t2.x * q.y, -p.w * p.y + t1.y * q.x + t2.y * q.y,
                                  -p.w * p.z + t1.z * q.x + t2.z * q.y));
        }
        return out;
    };
    std::vector<Vector3> before = corners(plane, points);
    // The plane and the points are changed in place. The basis follows from the normal alone, and
    // a turn about z leaves the normal at (0, 0, 1), so the turn and the shift in x and y must go
    // into the 2D points, while the plane moves from z = 2 to z = 5.
    TransformPolygonHit(plane, points, m, n);
    std::vector<Vector3> after = corners(plane, points);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        ExpectNear(after[i], m.TransformPoint(before[i]), "corner");
        EXPECT_NEAR(Vector3::Dot(plane.GetVector3(), after[i]) + plane.w, 0.0f, 1e-5f);
    }
}

TEST(CollisionInterface, FiltersAcceptByGroupBits)
{
    struct Case
    {
        uint64_t mask;
        uint32_t group;
        bool accepted;
    };
    // One shared bit is enough to accept. The mask has 64 bits but the group 32, so a mask with
    // just its upper half set matches no group, not even 0xffffffff.
    for (Case c : {Case{0x1c000000u, 0x4000000u, true}, Case{0x1c000000u, 0x0u, false}, Case{0x1c000000u, 0x1u, false},
                   Case{0x1c000000u, 0xffffffffu, true}, Case{0xffffffff00000000u, 0xffffffffu, false},
                   Case{0x1u, 0x80000001u, true}})
    {
        BareCollidable object;
        object.mGroup = c.group;
        CollisionFilter filter(c.mask);
        EXPECT_EQ(filter.Accept(&object), c.accepted) << std::hex << c.mask << " " << c.group;
        if (c.mask == 0x1c000000u)
        {
            EXPECT_EQ(gDefaultCollisionFilter.Accept(&object), c.accepted) << std::hex << c.group;
        }
    }
    EXPECT_EQ(gDefaultCollisionFilter.mMask, 0x1c000000u);
    // A null object is rejected, not dereferenced.
    EXPECT_FALSE(gDefaultCollisionFilter.Accept(nullptr));
}

TEST(CollisionInterface, GroupFiltersRejectExcludedBits)
{
    struct Case
    {
        uint64_t mask;
        uint64_t exclude;
        uint32_t group;
        bool accepted;
    };
    // Exclusion wins over acceptance: group 0x0c000000 shares bits 26 and 27 with the mask, yet
    // excluding bit 26 rejects it. An excluded bit the group lacks changes nothing, and a zero
    // mask accepts nothing even with no exclusions.
    for (Case c : {Case{0x1c000000u, 0x0u, 0x04000000u, true}, Case{0x1c000000u, 0x04000000u, 0x0c000000u, false},
                   Case{0x1c000000u, 0x20000000u, 0x0c000000u, true}, Case{0x0u, 0x0u, 0xffffffffu, false},
                   Case{0x1c000000u, 0xffffffff00000000u, 0x1c000000u, true}})
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " " << c.exclude << " " << c.group);
        BareCollidable object;
        object.mGroup = c.group;
        CollisionGroupFilter filter(c.mask, c.exclude);
        EXPECT_EQ(filter.Accept(&object), c.accepted);
        // The queries take a CollisionFilter reference, so the exclusion has to hold through the
        // base type as well.
        const CollisionFilter& base = filter;
        EXPECT_EQ(base.Accept(&object), c.accepted);
    }
}

TEST(CollisionInterface, TheGroupFlagIsBitThirty)
{
    BareCollidable object;
    object.SetGroupFlag(true);
    // 0x1c000000 | 0x40000000 = 0x5c000000. Setting the flag again must not toggle it, and
    // clearing it must leave the other group bits as they were.
    EXPECT_EQ(object.mGroup, 0x5c000000u);
    object.SetGroupFlag(true);
    EXPECT_EQ(object.mGroup, 0x5c000000u);
    object.SetGroupFlag(false);
    EXPECT_EQ(object.mGroup, 0x1c000000u);
}

TEST(CollisionInterface, AUniformlyScaledHitKeepsAUnitNormal)
{
    for (float scale : {2.0f, 0.25f, 7.5f})
    {
        SCOPED_TRACE(scale);
        Matrix4x4 m = Placement();
        Matrix4x4 s = Matrix4x4::Identity;
        s.SetScale(Vector3(scale, scale, scale));
        m = s * m;
        Matrix4x4 n;
        n.InverseAffine(m);
        HitResultObject hit;
        hit.mPoint = Vector3(0.5f, -1.0f, 2.0f);
        hit.mNormal = Vector3(0.0f, 0.6f, 0.8f);
        hit.Transform(m, n);
        // The inverse carries 1 / scale, so before it is made unit the normal would have length
        // 0.5, 4 or about 0.133 for the three scales.
        EXPECT_NEAR(hit.mNormal.Length(), 1.0f, 1e-6f);
        // A uniform scale turns no direction, so the normal matches that of the unscaled
        // placement.
        ExpectNear(hit.mNormal, Placement().TransformDirection(Vector3(0.0f, 0.6f, 0.8f)), "normal");
        ExpectNear(hit.mPoint, m.TransformPoint(Vector3(0.5f, -1.0f, 2.0f)), "point");
    }
}

namespace
{
// A kind that knows only lines: everything else is the base's.
class LineOnlyCollidable : public CollidableObject
{
public:
    Box GetBounds() const override { return Box::Unit; }
    // Returns mAnswer whatever the segment is, writes no record, and notes whether the caller
    // offered room for at least one.
    int QueryLine(const Segment&, HitResultLine* hits, int maxHits, const CollisionFilter&) override
    {
        mAskedForRecords = hits != nullptr && maxHits >= 1;
        return mAnswer;
    }

    int mAnswer = 0;
    bool mAskedForRecords = true;
};
} // namespace

TEST(CollisionInterface, AKindAnswersOnlyItsOwnQueriesAndTestsLinesThroughItsLineQuery)
{
    LineOnlyCollidable collidable;
    const Segment segment(Vector3(0, 0, 0), Vector3(1, 0, 0));
    CollisionBlockerCache cache;
    // A marked cache word, to show below that the default line test neither stores a blocker nor
    // clears what is there.
    cache.mWords[CollisionBlockerCache::kTreeFirst] = 5;
    for (int answer : {0, 1, 3})
    {
        SCOPED_TRACE(answer);
        collidable.mAnswer = answer;
        // Set again before each call, so that a false afterwards proves that QueryLine ran and was
        // given no room for records.
        collidable.mAskedForRecords = true;
        // Any count other than 0 means blocked, so 1 and 3 both give true.
        EXPECT_EQ(collidable.TestLine(cache, segment, gDefaultCollisionFilter), answer != 0);
        EXPECT_FALSE(collidable.mAskedForRecords);
        EXPECT_EQ(cache.mWords[CollisionBlockerCache::kTreeFirst], 5u);
        EXPECT_EQ(cache.GetCollidable(), nullptr);
    }

    // The other queries find nothing and leave the caller's records alone; an object query has no answer, so that a
    // world asking this kind passes the refusal on instead of a miss.
    constexpr uint16_t kUntouched = 77;
    HitResultObject objects[2];
    HitResultSweptObject swept;
    PolygonHitResult polygons[2];
    for (HitResultObject& object : objects)
    {
        // The mark differs from the material 0 of a new record, so a reset would be noticed as
        // well as a written hit.
        object.mMaterial = kUntouched;
    }
    swept.mMaterial = kUntouched;
    polygons[0].mMaterial = kUntouched;
    const CollisionFilter& all = gDefaultCollisionFilter;
    EXPECT_EQ(collidable.QuerySphere(Sphere(Vector3::Zero, 1.0f), objects, 2, all), 0);
    EXPECT_FALSE(collidable.SweepSphere(Vector3::Zero, Vector3(1, 0, 0), &swept, all, 1.0f));
    EXPECT_EQ(collidable.QueryEllipsoid(Matrix4x3::Identity, objects, 2, all), 0);
    EXPECT_FALSE(collidable.SweepEllipsoid(Vector3::Zero, Vector3(1, 0, 0), Matrix3x3::Identity, &swept, all));
    LineOnlyCollidable other;
    EXPECT_EQ(collidable.QueryObject(Matrix4x4::Identity, other, objects, 2, all), CollisionInterface::kNoObjectAnswer);
    EXPECT_EQ(collidable.QueryPolygons(Box::Unit, polygons, 2, all), 0);
    EXPECT_EQ(objects[0].mMaterial, kUntouched);
    EXPECT_EQ(objects[1].mMaterial, kUntouched);
    EXPECT_EQ(swept.mMaterial, kUntouched);
    EXPECT_EQ(polygons[0].mMaterial, kUntouched);
}

TEST(CollisionInterface, ThreeDefaultCollidablesGatherEmptyBlocksAndAnswerThroughTheirSphereQueries)
{
    BareCollidable objects[3];
    CollisionCandidateStream stream;
    for (BareCollidable& object : objects)
    {
        EXPECT_TRUE(stream.GatherObject(&object, Box::Unit, gDefaultCollisionFilter));
    }
    stream.Finish();
    std::vector<uintptr_t> expected;
    for (BareCollidable& object : objects)
    {
        // The stream holds the address of the CollisionInterface part, so the pointer is converted
        // to that type before it is turned into a word; the address of another base could differ.
        expected.push_back(reinterpret_cast<uintptr_t>(static_cast<CollisionInterface*>(&object)));
        // The length counts its own word, so a block without payload has length 1.
        expected.push_back(1);
    }
    // Finish closes the stream with a zero word where the next object would stand.
    expected.push_back(0);
    std::vector<uintptr_t> words;
    for (int i = 0; i < stream.GetCount(); ++i)
    {
        words.push_back(stream.GetWord(i));
    }
    EXPECT_EQ(words, expected);
    // Three blocks of two words and the end word make 7. The position stands behind the last word
    // after gathering, hence the rewind before reading.
    EXPECT_EQ(stream.GetPosition(), 7);

    // Read back as the world reads: each accepted object answers its gathered query at its payload.
    stream.Rewind();
    int answered = 0;
    while (CollisionInterface* object = stream.NextAccepted(gDefaultCollisionFilter))
    {
        // No records are passed: the default hands the call on to QuerySphere, which finds nothing
        // here and touches no buffer.
        EXPECT_EQ(object->QueryGatheredSphere(stream, Sphere(Vector3::Zero, 1.0f), nullptr, 0, gDefaultCollisionFilter),
                  0);
        EXPECT_FALSE(
            object->SweepGatheredSphere(stream, Vector3::Zero, Vector3::UnitX, nullptr, gDefaultCollisionFilter, 1.0f));
        ++answered;
    }
    EXPECT_EQ(answered, 3);
    for (BareCollidable& object : objects)
    {
        EXPECT_EQ(object.mSphereQueries, 1);
        EXPECT_EQ(object.mSphereSweeps, 1);
    }
}

namespace
{
// Gathers a payload of its own (two words and a nested block of one), or refuses to gather.
class PayloadCollidable : public QuietCollidable
{
public:
    bool GatherCandidates(const Box&, CollisionCandidateStream& stream, const CollisionFilter&) override
    {
        if (!mGathers)
        {
            // This word is written before the refusal, so GatherObject has something to take back.
            stream.Append(99);
            return false;
        }
        stream.Append(7);
        stream.Append(8);
        // OpenBlock reserves the length word and returns the handle that CloseBlock needs to fill
        // it in once the payload is written.
        int nested = stream.OpenBlock();
        stream.Append(9);
        stream.CloseBlock(nested);
        return true;
    }

    bool mGathers = true;
};
} // namespace

TEST(CollisionInterface, ReadersSkipRejectedBlocksAndRefusedGathersLeaveNoTrace)
{
    PayloadCollidable first;
    PayloadCollidable refused;
    refused.mGathers = false;
    BareCollidable last;
    // The two objects get one bit each, 26 and 27. The default mask holds both, while a filter for
    // bit 27 tells them apart.
    first.mGroup = 0x04000000u;
    last.mGroup = 0x08000000u;
    CollisionCandidateStream stream;
    EXPECT_TRUE(stream.GatherObject(&first, Box::Unit, gDefaultCollisionFilter));
    EXPECT_FALSE(stream.GatherObject(&refused, Box::Unit, gDefaultCollisionFilter));
    // Just the first object's six words remain: the refused object's address, length and stray 99
    // are gone.
    EXPECT_EQ(stream.GetCount(), 6);
    EXPECT_TRUE(stream.GatherObject(&last, Box::Unit, gDefaultCollisionFilter));
    stream.Finish();
    // [first, 5, 7, 8, 2, 9, last, 1, 0]: the length counts from the length word to the block's end.
    ASSERT_EQ(stream.GetCount(), 9);
    // The length word's index plus its value gives the next object: 1 + 5 = 6, where the last
    // object begins. The nested block works alike: 4 + 2 = 6.
    EXPECT_EQ(stream.GetWord(1), 5u);
    EXPECT_EQ(stream.GetWord(4), 2u);

    // A filter that rejects the first object skips its whole block, nested block included.
    stream.Rewind();
    CollisionFilter onlyLast(0x08000000u);
    EXPECT_EQ(stream.NextAccepted(onlyLast), static_cast<CollisionInterface*>(&last));
    // The last object's address and length are words 6 and 7, so its empty payload ends at once at
    // word 8, the end word, and the next call returns null.
    EXPECT_EQ(stream.GetPosition(), 8);
    EXPECT_EQ(stream.NextAccepted(onlyLast), nullptr);

    // An accepted object reads its own payload, nested block included.
    stream.Rewind();
    EXPECT_EQ(stream.NextAccepted(gDefaultCollisionFilter), static_cast<CollisionInterface*>(&first));
    EXPECT_EQ(stream.Read(), 7u);
    EXPECT_EQ(stream.Read(), 8u);
    // Steps over the nested length word, so that the next read gives the payload, 9, and not the
    // length, 2.
    stream.EnterBlock();
    EXPECT_EQ(stream.Read(), 9u);
    // With words 2 to 5 consumed, the position is 6, the head of the next block.
    EXPECT_EQ(stream.NextAccepted(gDefaultCollisionFilter), static_cast<CollisionInterface*>(&last));
}

TEST(CollisionInterface, AStreamWithBadLengthsEndsTheWalkInsteadOfLeavingItsWords)
{
    BareCollidable object;
    auto word = reinterpret_cast<uintptr_t>(static_cast<CollisionInterface*>(&object));
    struct Case
    {
        const char* what;
        std::vector<uintptr_t> words;
    };
    // Each row breaks the skip differently. A zero length would stay on the same word for good,
    // since 1 + 0 = 1, and the huge one would wrap round to the start, since 1 + ~0 = 0, so
    // checking the sum alone is not enough.
    for (const Case& c : {Case{"a length past the end", {word, 50, 0}}, Case{"a zero length", {word, 0, word, 0}},
                          Case{"no end word", {word, 1}}, Case{"an object without its length", {word}},
                          Case{"a huge length", {word, ~uintptr_t(0), 0}}})
    {
        SCOPED_TRACE(c.what);
        CollisionCandidateStream stream;
        for (uintptr_t w : c.words)
        {
            // The words are appended raw and Finish is not called, so the stream holds exactly
            // what the row lists.
            stream.Append(w);
        }
        stream.Rewind();
        // A zero mask rejects the object, which forces the walk to use the length.
        CollisionFilter rejectAll(0);
        EXPECT_EQ(stream.NextAccepted(rejectAll), nullptr);
        EXPECT_LE(stream.GetPosition(), stream.GetCount());
        EXPECT_EQ(stream.Read(), 0u);
    }
}

namespace
{
// The material serves as the record's identity in the sort tests.
HitResultLine LineHit(float x, float y, float z, uint16_t material)
{
    HitResultLine hit;
    hit.mPoint = Vector3(x, y, z);
    hit.mMaterial = material;
    return hit;
}

std::vector<uint16_t> Materials(const std::vector<HitResultLine>& hits)
{
    std::vector<uint16_t> out;
    for (const HitResultLine& hit : hits)
    {
        out.push_back(hit.mMaterial);
    }
    return out;
}
} // namespace

TEST(CollisionInterface, LineHitsSortAlongTheDirection)
{
    std::vector<HitResultLine> hits = {LineHit(0, 0, 5, 5), LineHit(0, 0, 1, 1)};
    // The second pointer is the last record itself, not one past it as in
    // HitResultLine::SortAlongDirection below.
    SortHitsAlongDirection(&hits[0], &hits[1], Vector3::UnitZ);
    EXPECT_EQ(Materials(hits), (std::vector<uint16_t>{1, 5}));
    // The key is the dot product with the direction, so turning it round gives -5 and -1, and the
    // far hit comes first.
    SortHitsAlongDirection(&hits[0], &hits[1], Vector3(0, 0, -1));
    EXPECT_EQ(Materials(hits), (std::vector<uint16_t>{5, 1}));

    // Random keys against a reference sort; every field travels with its record.
    uint32_t seed = 12345;
    for (int count : {0, 1, 2, 3, 17, 300})
    {
        SCOPED_TRACE(count);
        std::vector<HitResultLine> random;
        for (int i = 0; i < count; ++i)
        {
            // Unsigned arithmetic wraps, and the start value is fixed, so every run sorts the same
            // keys.
            seed = seed * 1103515245u + 12345u;
            HitResultLine hit = LineHit(float(seed % 1000) * 0.1f, float(i), 0.0f, uint16_t(i));
            hit.mPartIndex = uint16_t(i + 1000);
            random.push_back(hit);
        }
        std::vector<HitResultLine> sorted = random;
        // The direction has length 2: it needs no unit length, as a positive factor keeps the
        // order of the keys.
        HitResultLine::SortAlongDirection(sorted.data(), sorted.data() + sorted.size(), Vector3(2.0f, 0.0f, 0.0f));
        std::vector<HitResultLine> reference = random;
        std::stable_sort(reference.begin(), reference.end(),
                         [](const HitResultLine& a, const HitResultLine& b) { return a.mPoint.x < b.mPoint.x; });
        ASSERT_EQ(sorted.size(), reference.size());
        for (size_t i = 0; i < sorted.size(); ++i)
        {
            // Just the keys are compared with the reference, because records with equal keys may
            // come out in another order.
            EXPECT_EQ(sorted[i].mPoint.x, reference[i].mPoint.x) << i;
            // The part index was set to the material plus 1000, so a record whose fields were torn
            // apart would fail here.
            EXPECT_EQ(sorted[i].mPartIndex, sorted[i].mMaterial + 1000) << i;
        }
    }
}

TEST(CollisionInterface, SortingEqualKeysKeepsEveryRecord)
{
    // Two ways to equal keys: the same point for all records, or different points with a zero
    // direction, whose dot products are all 0.
    for (Vector3 direction : {Vector3::UnitX, Vector3::Zero})
    {
        std::vector<HitResultLine> hits;
        for (int i = 0; i < 2000; ++i)
        {
            hits.push_back(LineHit(3.0f, direction == Vector3::Zero ? float(i) : 0.0f, 0.0f, uint16_t(i)));
        }
        SortHitsAlongDirection(&hits.front(), &hits.back(), direction);
        std::vector<uint16_t> materials = Materials(hits);
        // The order among equal keys is left open, so the identities are sorted and must be 0 to
        // 1999, which a lost or doubled record would break.
        std::sort(materials.begin(), materials.end());
        for (int i = 0; i < 2000; ++i)
        {
            ASSERT_EQ(materials[size_t(i)], i);
        }
    }
}
