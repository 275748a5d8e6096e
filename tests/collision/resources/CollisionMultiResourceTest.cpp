/*
 * Checks how a resource made of several members merges their answers: line hits sorted by
 * distance, sweeps cut down to the nearest contact, contact records taken until the buffer is
 * full. The tests build small shapes, join them through Combine and query the result with the
 * calls a single shape takes. Order matters there: a member's group is set first, the member is
 * then added, and bounds and group are combined last. A null buffer with capacity 0 turns a count
 * into a yes/no answer.
 */
#include "collision/resources/CollisionMultiResource.h"

#include "collision/resources/CollisionResourceAABBTree.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/collision/trees/TreeFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The filter is held by reference, so the tests read the global default itself and not a copy
// taken at construction.
class CollisionMultiResourceTest : public ::testing::Test
{
protected:
    // A multi-resource of the members, its bounds and group combined as MsgInit leaves them.
    static Held<CollisionMultiResource> Combine(std::initializer_list<CollisionResource*> members)
    {
        Held<CollisionMultiResource> multi(new CollisionMultiResource());
        for (CollisionResource* member : members)
        {
            multi->AddResource(member);
        }
        // Comes after the loop because the union has to cover the whole list. With no members it
        // leaves group 0 and invalid bounds.
        multi->CombineBoundsAndGroup();
        return multi;
    }

    CollisionWorldStateGuard mGuard;
    const CollisionFilter& mAll = gDefaultCollisionFilter;
};
} // namespace

TEST_F(CollisionMultiResourceTest, SegmentsGetTheNearestHitOrAllHitsInOrder)
{
    // Two boxes overlapping along x; the segment runs along x through both.
    Held<CollisionResourceBox> left = MakeBoxResource(Box(Vector3(0, -1, -1), Vector3(4, 1, 1)), 1);
    Held<CollisionResourceBox> right = MakeBoxResource(Box(Vector3(2, -1, -1), Vector3(6, 1, 1)), 2);
    // The right box first in the list: the nearest hit is the left one's all the same.
    Held<CollisionMultiResource> multi = Combine({right.Get(), left.Get()});
    Segment segment(Vector3(-1, 0, 0), Vector3(7, 0, 0));
    HitResultLine hits[4];
    // With room for one record the nearest crossing wins: the left box is entered at x = 0, the
    // right one at x = 2.
    ASSERT_EQ(multi->QueryLine(segment, hits, 1, mAll), 1);
    ExpectVectorNear(hits[0].mPoint, Vector3(0, 0, 0));
    EXPECT_EQ(hits[0].mMaterial, 1);
    // Hits are ordered across members, not member by member: enter left at 0, enter right at 2,
    // leave left at 4, leave right at 6.
    ASSERT_EQ(multi->QueryLine(segment, hits, 4, mAll), 4);
    const float xs[4] = {0, 2, 4, 6};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ExpectVectorNear(hits[i].mPoint, Vector3(xs[i], 0, 0));
    }
    // A full buffer caps the count at 3 although there are four crossings. The null form below
    // answers 1 for the same segment.
    EXPECT_EQ(multi->QueryLine(segment, hits, 3, mAll), 3);
    EXPECT_EQ(multi->QueryLine(segment, nullptr, 0, mAll), 1);
    EXPECT_EQ(multi->QueryLine(Segment(Vector3(0, 5, 0), Vector3(6, 5, 0)), hits, 4, mAll), 0);
}

TEST_F(CollisionMultiResourceTest, BoundsAndGroupAreTheMembersUnion)
{
    Held<CollisionResourceBox> a = MakeBoxResource(Box(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    Held<CollisionResourceBox> b = MakeBoxResource(Box(Vector3(-2, 0, 0), Vector3(0, 3, 1)));
    // The groups must be set before Combine, which merges them once: 0x04000000 | 0x08000000 =
    // 0x0c000000.
    a->mGroup = 0x04000000u;
    b->mGroup = 0x08000000u;
    Held<CollisionMultiResource> multi = Combine({a.Get(), b.Get()});
    EXPECT_EQ(multi->mGroup, 0x0c000000u);
    // Each corner is taken per axis: min x is -2 from b, max x is 1 from a, and max y is 3 from b.
    ExpectVectorNear(multi->GetBounds().mMin, Vector3(-2, 0, 0));
    ExpectVectorNear(multi->GetBounds().mMax, Vector3(1, 3, 1));
    // The filter accepts the whole, then skips the member outside its mask.
    CollisionFilter onlyB(0x08000000u);
    EXPECT_TRUE(onlyB.Accept(multi.Get()));
    HitResultObject objects[4];
    // The sphere straddles the plane x = 0 and so overlaps both boxes. One contact, at x no
    // greater than 0, shows that a was left out.
    ASSERT_EQ(multi->QuerySphere(Sphere(Vector3(0, 0.5f, 0.5f), 0.25f), objects, 4, onlyB), 1);
    EXPECT_LE(objects[0].mPoint.x, 0.0f);

    Held<CollisionMultiResource> empty = Combine({});
    // Group 0 shares no bit with a mask, so the filter turns an empty multi-resource away.
    EXPECT_EQ(empty->mGroup, 0u);
    EXPECT_FALSE(empty->GetBounds().IsValid());
    EXPECT_FALSE(mAll.Accept(empty.Get()));
}

TEST_F(CollisionMultiResourceTest, RecordsFillTheCapacityInMemberOrder)
{
    // Three members that each give two sphere contacts: the first writes two, the second the one left.
    std::vector<Held<CollisionResourceSphere>> balls;
    std::vector<Held<CollisionMultiResource>> pairs;
    for (int i = 0; i < 6; ++i)
    {
        balls.push_back(MakeSphereResource(1.0f));
        // Integer division gives the balls materials 0, 0, 1, 1, 2, 2, so the material of a record
        // tells which pair wrote it.
        balls.back()->SetMaterialType(uint16_t(i / 2));
    }
    for (int i = 0; i < 3; ++i)
    {
        // Pair i holds balls 2i and 2i + 1; the pairs are multi-resources themselves, so the
        // queries below also run through nesting.
        pairs.push_back(Combine({balls[size_t(2 * i)].Get(), balls[size_t(2 * i + 1)].Get()}));
    }
    Held<CollisionMultiResource> multi = Combine({pairs[0].Get(), pairs[1].Get(), pairs[2].Get()});
    HitResultObject objects[4];
    // A marker just past the capacity of 3 passed below; it must still read 99 afterwards.
    objects[3].mMaterial = 99;
    Sphere probe(Vector3(0, 0, 1.5f), 1.0f);
    ASSERT_EQ(multi->QuerySphere(probe, objects, 3, mAll), 3);
    EXPECT_EQ(objects[0].mMaterial, 0);
    EXPECT_EQ(objects[1].mMaterial, 0);
    EXPECT_EQ(objects[2].mMaterial, 1);
    EXPECT_EQ(objects[3].mMaterial, 99);
    EXPECT_EQ(multi->QuerySphere(probe, nullptr, 0, mAll), 1);

    // The gathered form answers as the plain one.
    CollisionCandidateStream stream;
    Box around(Vector3(-2, -2, -2), Vector3(2, 2, 3));
    ASSERT_TRUE(multi->GatherCandidates(around, stream, mAll));
    // Gathering leaves the stream at its write position, so it is rewound before the query reads
    // the candidates from the start.
    stream.Rewind();
    HitResultObject gathered[4];
    EXPECT_EQ(multi->QueryGatheredSphere(stream, probe, gathered, 3, mAll), 3);
    EXPECT_EQ(gathered[2].mMaterial, 1);

    uint32_t counters[3] = {};
    multi->CountMaterialUse(counters, 3);
    // Counting passes through the nested pairs down to the balls, two for each material.
    EXPECT_EQ(counters[0], 2u);
    EXPECT_EQ(counters[2], 2u);
}

TEST_F(CollisionMultiResourceTest, SweepsKeepTheContactNearestTheStart)
{
    Held<CollisionResourceBox> far = MakeBoxResource(Box(Vector3(8, -1, -1), Vector3(9, 1, 1)), 2);
    Held<CollisionResourceBox> near = MakeBoxResource(Box(Vector3(4, -1, -1), Vector3(5, 1, 1)), 1);
    // The farther box comes first, so stopping at the first member that reports a contact would
    // give x = 7.5 and material 2.
    Held<CollisionMultiResource> multi = Combine({far.Get(), near.Get()});
    HitResultSweptObject hit;
    ASSERT_TRUE(multi->SweepSphere(Vector3(0, 0, 0), Vector3(10, 0, 0), &hit, mAll, 0.5f));
    // The near box's face is at x = 4 and the radius is 0.5, so the centre stops at 3.5.
    ExpectVectorNear(hit.mPosition, Vector3(3.5f, 0, 0), 1e-4f);
    EXPECT_EQ(hit.mMaterial, 1);
    EXPECT_TRUE(multi->SweepSphere(Vector3(0, 0, 0), Vector3(10, 0, 0), nullptr, mAll, 0.5f));
    // The ellipsoid's semi-axis along x is also 0.5, hence the same stop at 3.5, compared with a
    // wider tolerance.
    ASSERT_TRUE(multi->SweepEllipsoid(Vector3(0, 0, 0), Vector3(10, 0, 0), Matrix3x3(0.5f, 0, 0, 0, 1, 0, 0, 0, 1),
                                      &hit, mAll));
    ExpectVectorNear(hit.mPosition, Vector3(3.5f, 0, 0), 1e-3f);
    EXPECT_FALSE(multi->SweepSphere(Vector3(0, 5, 0), Vector3(10, 5, 0), &hit, mAll, 0.5f));
}

TEST_F(CollisionMultiResourceTest, LineTestsRememberTheBlockingMember)
{
    Held<CollisionResourceBox> a = MakeBoxResource(Box(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    Held<CollisionResourceBox> b = MakeBoxResource(Box(Vector3(5, 0, 0), Vector3(6, 1, 1)));
    Held<CollisionMultiResource> multi = Combine({a.Get(), b.Get()});
    CollisionBlockerCache cache;
    // A made-up, non-null address with no object behind it; the test depends on it never being
    // dereferenced.
    cache.SetCollidable(reinterpret_cast<CollisionInterface*>(uintptr_t(0x10)));
    cache.SetResource(multi.Get());
    ASSERT_TRUE(multi->TestLine(cache, Segment(Vector3(5.5f, 0.5f, 3), Vector3(5.5f, 0.5f, -3)), mAll));
    // The word holds the address of the CollisionInterface base, which need not equal the box's
    // own address, so the cast to the base comes before the conversion to an integer.
    EXPECT_EQ(cache.mWords[CollisionBlockerCache::kMember],
              reinterpret_cast<uintptr_t>(static_cast<CollisionInterface*>(b.Get())));
    // The cache still names b here. A line at x = 0.5 misses b, so the other member has to be
    // tried and the word changes to a.
    ASSERT_TRUE(multi->TestLine(cache, Segment(Vector3(0.5f, 0.5f, 3), Vector3(0.5f, 0.5f, -3)), mAll));
    EXPECT_EQ(cache.mWords[CollisionBlockerCache::kMember],
              reinterpret_cast<uintptr_t>(static_cast<CollisionInterface*>(a.Get())));
    // x = 3 lies in the gap between the boxes, inside the combined bounds but blocked by neither
    // member.
    EXPECT_FALSE(multi->TestLine(cache, Segment(Vector3(3, 0.5f, 3), Vector3(3, 0.5f, -3)), mAll));
}

TEST_F(CollisionMultiResourceTest, ObjectQueriesFailWhenAMemberCannotAnswer)
{
    Held<CollisionResourceBox> box = MakeBoxResource(Box(Vector3(0, 0, 0), Vector3(1, 1, 1)));
    Held<CollisionResourceAABBTree> tree(new CollisionResourceAABBTree());
    ASSERT_TRUE(ReadImage(tree->GetTree(), TreeImage({FloorQuad(0, 0, 1, 1, 0)})));
    Held<CollisionMultiResource> multi = Combine({box.Get(), tree.Get()});
    Held<CollisionResourceSphere> ball = MakeSphereResource(0.5f);
    HitResultObject objects[4];
    // The box does overlap the ball, yet a count that lacks the tree's contacts would be
    // incomplete, so -1 replaces it.
    EXPECT_EQ(multi->QueryObject(Matrix4x4::Identity, *ball.Get(), objects, 4, mAll), -1);
    // Without records a yes from an earlier member answers first; with none, the tree's -1 stands.
    EXPECT_EQ(multi->QueryObject(Matrix4x4::Identity, *ball.Get(), nullptr, 0, mAll), 1);
    Matrix4x4 away = Matrix4x4::Identity;
    // Row 3 is the translation. It moves the members 5 units away on each axis, out of reach of
    // the ball, so the box no longer answers yes before the tree is asked.
    away.SetRow3(3, Vector3(5, 5, 5));
    EXPECT_EQ(multi->QueryObject(away, *ball.Get(), nullptr, 0, mAll), -1);
}

TEST_F(CollisionMultiResourceTest, DestructionReleasesEachMemberOnce)
{
    Held<CollisionResourceBox> a = MakeBoxResource(Box::Unit);
    Held<CollisionResourceBox> b = MakeBoxResource(Box::Unit);
    {
        Held<CollisionMultiResource> multi = Combine({a.Get(), b.Get(), a.Get()});
        // One reference from the local holder and one for each of the two list entries: a resource
        // added twice is counted twice.
        EXPECT_EQ(a->GetReferenceCount(), 3);
        EXPECT_EQ(b->GetReferenceCount(), 2);
    }
    // Leaving the scope destroyed the multi-resource, which gave back one reference per list
    // entry, two for a and one for b.
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(b->GetReferenceCount(), 1);
}
