/*
 * Checks CollisionWorld through two kinds of objects: real box instances, whose hit points can be
 * worked out by hand, and fakes that give preset answers and count how often they are asked. The
 * fixture makes its world the current one in gGlobalContext and keeps a list of what a test put in
 * through Add, so that its destructor can take those objects out again. Most tests add candidates,
 * run a query or sweep, and then compare the records with the calls the fakes counted. Those
 * counts show when the world stopped searching, which the results alone could not.
 */
#include "collision/world/CollisionWorld.h"

#include "collision/CollisionLibrary.h"
#include "collision/spatial/OrientedBox.h"
#include "tests/collision/CollisionTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A collidable with a fixed box that answers every counting query with a set count (writing that many records, at
// most as many as it may) and every test and sweep with a set truth, and counts how often it is asked.
class FakeCollidable : public CoreObject, public CollidableObject
{
    DROVMARK_DECLARE_CLASS(FakeCollidable)

public:
    Box GetBounds() const override { return mBounds; }
    int QueryLine(const Segment&, HitResultLine* hits, int maxHits, const CollisionFilter&) override
    {
        return Answer(hits, maxHits);
    }
    bool TestLine(CollisionBlockerCache&, const Segment&, const CollisionFilter&) override
    {
        ++mAsked;
        return mBlocks;
    }
    int QuerySphere(const Sphere&, HitResultObject* hits, int maxHits, const CollisionFilter&) override
    {
        return Answer(hits, maxHits);
    }
    bool SweepSphere(const Vector3&, const Vector3&, HitResultSweptObject* hit, const CollisionFilter&, float) override
    {
        ++mAsked;
        if (hit != nullptr && mBlocks)
        {
            hit->mCollidable = this;
            hit->mPosition = mContact;
        }
        return mBlocks;
    }
    int QueryEllipsoid(const Matrix4x3&, HitResultObject* hits, int maxHits, const CollisionFilter&) override
    {
        return Answer(hits, maxHits);
    }
    // Goes through SweepSphere so that both sweeps share one answer and one count. The radius of
    // 1.0 handed on is ignored there.
    bool SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3&, HitResultSweptObject* hit,
                        const CollisionFilter& filter) override
    {
        return SweepSphere(start, end, hit, filter, 1.0f);
    }
    int QueryOrientedBox(const OrientedBox&, HitResultObject* hits, int maxHits, const CollisionFilter&) override
    {
        return Answer(hits, maxHits);
    }
    int QueryObject(const Matrix4x4&, CollisionInterface&, HitResultObject* hits, int maxHits,
                    const CollisionFilter&) override
    {
        return Answer(hits, maxHits);
    }

    // One body serves both record types, since it needs only mCollidable and mPoint. With mCount 3
    // and maxHits 2 it writes two records and returns 2.
    template <typename Hit>
    int Answer(Hit* hits, int maxHits)
    {
        ++mAsked;
        if (mCount <= 0 || hits == nullptr || maxHits < 1)
        {
            // Without room for a record the count comes back unclipped: 3 stays 3 even for maxHits
            // 0, and a negative count such as -1 passes through as it is.
            return mCount;
        }
        int written = mCount < maxHits ? mCount : maxHits;
        for (int i = 0; i < written; ++i)
        {
            hits[i].mCollidable = this;
            hits[i].mPoint = mContact;
        }
        return written;
    }

    Box mBounds = Box::Unit;
    int mCount = 0;
    // Independent of mCount: a fake with count 0 and mBlocks true stops tests and sweeps but gives
    // no hits to counting queries.
    bool mBlocks = false;
    // Written as mPosition by the sweeps and as mPoint by the counting queries.
    Vector3 mContact;
    // Runs on over the life of the fake, so a test that makes several calls compares running
    // totals or sets it back to 0 itself.
    int mAsked = 0;
};

DROVMARK_DEFINE_CLASS(FakeCollidable, CoreObject)
{
    DROVMARK_BASE(CollidableObject);
}

// The returned Held has the only reference, so the count is 1 until a world adds its own.
Held<FakeCollidable> MakeFake(const Box& bounds, int count, bool blocks = false)
{
    Held<FakeCollidable> fake(new FakeCollidable());
    fake->mBounds = bounds;
    fake->mCount = count;
    fake->mBlocks = blocks;
    return fake;
}

class CollisionWorldTest : public ::testing::Test
{
protected:
    CollisionWorldTest() { gGlobalContext.mCollisionInterface = mWorld.Get(); }
    // The objects a test body held have been let go by now. The world's own reference has kept
    // them alive, which is why the raw pointers in mAdded can still be used here.
    ~CollisionWorldTest() override
    {
        for (CollidableObject* collidable : mAdded)
        {
            mWorld->Remove(collidable);
        }
    }

    // A test that calls mWorld->Add directly is not covered by the clean-up and has to remove the
    // object itself.
    void Add(CollidableObject* collidable)
    {
        mWorld->Add(collidable);
        mAdded.push_back(collidable);
    }

    // Declared before mWorld, so it is built before the world and destroyed after it.
    CollisionWorldStateGuard mGuard;
    Held<CollisionWorld> mWorld{new CollisionWorld()};
    std::vector<CollidableObject*> mAdded;
};

// Two unit boxes on the x axis, the farther (at x = 10) added first, and a segment from x = -5 through both.
class TwoBoxesOnASegment : public CollisionWorldTest
{
protected:
    TwoBoxesOnASegment()
    {
        Add(mFar.Get());
        Add(mNear.Get());
    }

    // Has to stand before the two instances: members are initialised in the order of declaration,
    // and both instances are made from this resource.
    Held<CollisionResourceBox> mBox = MakeBoxResource(Box::Unit);
    Held<CollisionInstance> mFar = MakeInstance(mBox.Get(), Translation(10.0f, 0.0f, 0.0f));
    Held<CollisionInstance> mNear = MakeInstance(mBox.Get(), Translation(0.0f, 0.0f, 0.0f));
    // Box::Unit reaches from -1 to 1, so this segment crosses faces at x = -1, 1, 9 and 11.
    Segment mSegment{Vector3(-5.0f, 0.0f, 0.0f), Vector3(20.0f, 0.0f, 0.0f)};
};
} // namespace

TEST_F(TwoBoxesOnASegment, LineHitsComeNearestFirstUpToMaxHits)
{
    struct Case
    {
        int maxHits;
        int count;
        std::vector<float> xs; // the hit points along the segment
    };
    // The rows cover an array too small for one box's two crossings, one that fits them, one that
    // fits all four, and one with room to spare.
    const Case cases[] = {
        {1, 1, {-1.0f}},
        {2, 2, {-1.0f, 1.0f}},
        {4, 4, {-1.0f, 1.0f, 9.0f, 11.0f}},
        {8, 4, {-1.0f, 1.0f, 9.0f, 11.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxHits);
        HitResultLine hits[8];
        // With maxHits 1 the answer must be x = -1. Keeping the first hit found would give 9, as
        // the far box was added first.
        ASSERT_EQ(mWorld->QueryLine(mSegment, hits, c.maxHits, gDefaultCollisionFilter), c.count);
        for (int i = 0; i < c.count; ++i)
        {
            EXPECT_FLOAT_EQ(hits[i].mPoint.x, c.xs[i]);
            // The near box ends at 1 and the far one starts at 9, so comparing x with 5 tells
            // which box a hit belongs to.
            EXPECT_EQ(hits[i].mCollidable, static_cast<CollisionInterface*>(c.xs[i] < 5.0f ? mNear.Get() : mFar.Get()));
        }
    }
}

TEST_F(TwoBoxesOnASegment, EachObjectGivingOneHitReturnsBothNearerFirst)
{
    // Starting inside the near box and ending inside the far one: an exit, then an entry.
    Segment segment(Vector3(0.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f));
    HitResultLine hits[2];
    // The start point inside the near box does not count as a hit, so each box gives one crossing,
    // at 1 and at 9.
    ASSERT_EQ(mWorld->QueryLine(segment, hits, 2, gDefaultCollisionFilter), 2);
    EXPECT_EQ(hits[0].mCollidable, static_cast<CollisionInterface*>(mNear.Get()));
    EXPECT_FLOAT_EQ(hits[0].mPoint.x, 1.0f);
    EXPECT_EQ(hits[1].mCollidable, static_cast<CollisionInterface*>(mFar.Get()));
    EXPECT_FLOAT_EQ(hits[1].mPoint.x, 9.0f);
}

TEST_F(TwoBoxesOnASegment, MaxHitsZeroAnswersYesAndWritesNothing)
{
    HitResultLine hits[1];
    hits[0].mPoint = Vector3(7.0f, 7.0f, 7.0f);
    // The segment has four crossings, yet with maxHits 0 the result is 1: it says that something
    // was hit, not how often.
    EXPECT_EQ(mWorld->QueryLine(mSegment, hits, 0, gDefaultCollisionFilter), 1);
    EXPECT_EQ(hits[0].mPoint, Vector3(7.0f, 7.0f, 7.0f));
    EXPECT_EQ(hits[0].mCollidable, nullptr);
    Segment miss(Vector3(-5.0f, 5.0f, 0.0f), Vector3(20.0f, 5.0f, 0.0f));
    // At y = 5 the segment passes above both boxes, which end at y = 1. A null array is accepted
    // even with maxHits 1.
    EXPECT_EQ(mWorld->QueryLine(miss, nullptr, 1, gDefaultCollisionFilter), 0);
}

TEST_F(TwoBoxesOnASegment, ASegmentOfNoLengthFindsNothingEvenInsideABox)
{
    Segment point(Vector3(0.5f, 0.0f, 0.0f), Vector3(0.5f, 0.0f, 0.0f));
    HitResultLine hits[4];
    // Covers the yes-or-no mode, a single record and room for several, as each could treat a zero
    // length differently.
    for (int maxHits : {0, 1, 4})
    {
        SCOPED_TRACE(maxHits);
        EXPECT_EQ(mWorld->QueryLine(point, hits, maxHits, gDefaultCollisionFilter), 0);
    }
    CollisionBlockerCache cache;
    EXPECT_FALSE(mWorld->TestLine(cache, point, gDefaultCollisionFilter));
}

TEST_F(TwoBoxesOnASegment, TheFilterChoosesAmongTheCandidates)
{
    mNear->mGroup = 0x01000000u;
    HitResultLine hits[1];
    // With the near box filtered out, its closer crossing at -1 must not use up the only record.
    ASSERT_EQ(mWorld->QueryLine(mSegment, hits, 1, gDefaultCollisionFilter), 1);
    EXPECT_EQ(hits[0].mCollidable, static_cast<CollisionInterface*>(mFar.Get()));
    // The near instance takes part under this filter, but its resource does not.
    EXPECT_EQ(mWorld->QueryLine(mSegment, hits, 1, CollisionFilter(0x01000000u)), 0);
    EXPECT_EQ(mWorld->QueryLine(mSegment, hits, 1, CollisionFilter(0)), 0);
}

TEST_F(TwoBoxesOnASegment, TheBlockerCacheNamesTheBlockerAndItsResource)
{
    CollisionBlockerCache cache;
    ASSERT_TRUE(mWorld->TestLine(cache, mSegment, gDefaultCollisionFilter));
    CollisionInterface* blocker = cache.GetCollidable();
    // TestLine promises a blocker, not the nearest one, so either box is accepted.
    EXPECT_TRUE(blocker == mNear.Get() || blocker == mFar.Get());
    // Both instances share mBox, so the resource is known even though the instance is not.
    EXPECT_EQ(cache.GetResource(), static_cast<CollisionInterface*>(mBox.Get()));

    Segment miss(Vector3(-5.0f, 5.0f, 0.0f), Vector3(20.0f, 5.0f, 0.0f));
    EXPECT_FALSE(mWorld->TestLine(cache, miss, gDefaultCollisionFilter));
    EXPECT_EQ(cache.GetCollidable(), blocker) << "a line that is not blocked leaves the cache alone";
}

TEST_F(CollisionWorldTest, TheCachedBlockerIsTestedFirstUnlessTheFilterNowRejectsIt)
{
    Held<FakeCollidable> first = MakeFake(Box::Unit, 0, true);
    Held<FakeCollidable> second = MakeFake(Box::Unit, 0, true);
    Add(first.Get());
    Add(second.Get());
    Segment segment(Vector3(-5.0f, 0.0f, 0.0f), Vector3(5.0f, 0.0f, 0.0f));

    CollisionBlockerCache cache;
    // Names the object added last, so that being asked first can only come from the cache and not
    // from the order of adding.
    cache.SetCollidable(second.Get());
    ASSERT_TRUE(mWorld->TestLine(cache, segment, gDefaultCollisionFilter));
    EXPECT_EQ(second->mAsked, 1);
    EXPECT_EQ(first->mAsked, 0);

    // Rejected by the caller's filter now: not asked at all, and the other blocker takes its place.
    second->mGroup = 0x01000000u;
    ASSERT_TRUE(mWorld->TestLine(cache, segment, gDefaultCollisionFilter));
    EXPECT_EQ(second->mAsked, 1);
    EXPECT_EQ(first->mAsked, 1);
    EXPECT_EQ(cache.GetCollidable(), static_cast<CollisionInterface*>(first.Get()));
}

TEST_F(CollisionWorldTest, ACachedBlockerThatLeftTheWorldIsNeverFollowed)
{
    Held<FakeCollidable> wall = MakeFake(Box::Unit, 0, true);
    Add(wall.Get());
    CollisionBlockerCache cache;
    {
        // A door that blocked the line last frame, then left the world and memory.
        FakeCollidable* door = new FakeCollidable();
        // This reference belongs to the test. The world adds a second one and gives it back in
        // Remove, so the Release below is the last and destroys the door.
        door->AddRef();
        mWorld->Add(door);
        // Set by hand in place of an earlier blocked TestLine. The cache still names the door
        // after the door is gone.
        cache.SetCollidable(door);
        mWorld->Remove(door);
        door->Release();
    }
    Segment segment(Vector3(-5.0f, 0.0f, 0.0f), Vector3(5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(mWorld->TestLine(cache, segment, gDefaultCollisionFilter));
    EXPECT_EQ(cache.GetCollidable(), static_cast<CollisionInterface*>(wall.Get()));
}

TEST_F(CollisionWorldTest, AddingAndRemovingLeavesTheOwnersReferenceCountAsItWas)
{
    Held<FakeCollidable> fake = MakeFake(Box::Unit, 1);
    ASSERT_EQ(fake->GetReferenceCount(), 1);
    // Goes to the world directly and not through the fixture's Add, because the test takes the
    // object out itself and checks the count after each step.
    mWorld->Add(fake.Get());
    EXPECT_EQ(fake->GetReferenceCount(), 2);
    EXPECT_EQ(mWorld->GetObjectCount(), 1);
    mWorld->Remove(fake.Get());
    EXPECT_EQ(fake->GetReferenceCount(), 1);
    EXPECT_EQ(mWorld->GetObjectCount(), 0);
    // Removing what was never added changes nothing.
    mWorld->Remove(fake.Get());
    EXPECT_EQ(fake->GetReferenceCount(), 1);
    // The fake would answer 1 if asked, so 0 shows that the world no longer reaches it.
    EXPECT_EQ(mWorld->QuerySphere(Sphere(Vector3::Zero, 1.0f), nullptr, 0, gDefaultCollisionFilter), 0);
}

TEST_F(CollisionWorldTest, TheWorldGivesItsReferencesBackWhenDestroyed)
{
    Held<FakeCollidable> fake = MakeFake(Box::Unit, 1);
    {
        // A world of its own, so that it can be destroyed inside the test with the fake still in
        // it.
        Held<CollisionWorld> world(new CollisionWorld());
        world->Add(fake.Get());
        EXPECT_EQ(fake->GetReferenceCount(), 2);
    }
    EXPECT_EQ(fake->GetReferenceCount(), 1);
    // The fake outlives the world, so it must not keep a node pointer from it.
    EXPECT_EQ(fake->mNode, nullptr);
}

TEST_F(CollisionWorldTest, AllModeStopsOnceTheArrayIsFull)
{
    Held<FakeCollidable> first = MakeFake(Box::Unit, 3);
    Held<FakeCollidable> second = MakeFake(Box::Unit, 3);
    Add(first.Get());
    Add(second.Get());
    HitResultObject hits[5];
    // Each fake offers three hits, so whichever comes first fills the three records and the other
    // need not be asked.
    EXPECT_EQ(mWorld->QuerySphere(Sphere(Vector3::Zero, 0.5f), hits, 3, gDefaultCollisionFilter), 3);
    EXPECT_EQ(first->mAsked + second->mAsked, 1) << "the first candidate filled the array";

    // With room left the second writes after the first, no further than max hits.
    EXPECT_EQ(mWorld->QuerySphere(Sphere(Vector3::Zero, 0.5f), hits, 5, gDefaultCollisionFilter), 5);
    // The first candidate fills records 0 to 2, which leaves room for two of the second's three
    // hits in records 3 and 4.
    EXPECT_NE(hits[0].mCollidable, hits[4].mCollidable);
    EXPECT_EQ(hits[0].mCollidable, hits[2].mCollidable);
    EXPECT_EQ(hits[3].mCollidable, hits[4].mCollidable);

    // Any mode: the first hit ends the search.
    first->mAsked = second->mAsked = 0;
    // Without an array the fake answers 3, but the world still returns 1.
    EXPECT_EQ(mWorld->QueryOrientedBox(OrientedBox(), nullptr, 0, gDefaultCollisionFilter), 1);
    EXPECT_EQ(first->mAsked + second->mAsked, 1);
}

TEST_F(CollisionWorldTest, ACandidateWithoutAnAnswerEndsTheObjectQuery)
{
    Held<FakeCollidable> first = MakeFake(Box::Unit, 2);
    Held<FakeCollidable> noAnswer = MakeFake(Box::Unit, -1);
    Add(first.Get());
    Add(noAnswer.Get());
    // Only the object passed to the query; it is never added to the world.
    Held<FakeCollidable> other = MakeFake(Box::Unit, 0);
    HitResultObject hits[4];
    for (HitResultObject* array : {hits, static_cast<HitResultObject*>(nullptr)})
    {
        SCOPED_TRACE(array != nullptr);
        // With an array, two hits are already recorded when the -1 arrives, and they must not hide
        // it. Without one, a hit from the first fake would end the search before the second was
        // asked, so it has to answer 0.
        first->mCount = array != nullptr ? 2 : 0;
        EXPECT_EQ(mWorld->QueryObject(Matrix4x4::Identity, *other.Get(), array, 4, gDefaultCollisionFilter), -1);
    }
}

TEST_F(CollisionWorldTest, SweepsKeepTheContactNearestTheStart)
{
    Held<FakeCollidable> far = MakeFake(Box::Unit, 0, true);
    Held<FakeCollidable> near = MakeFake(Box::Unit, 0, true);
    Held<FakeCollidable> tie = MakeFake(Box::Unit, 0, true);
    far->mContact = Vector3(3.0f, 0.0f, 0.0f);
    near->mContact = Vector3(1.0f, 0.0f, 0.0f);
    tie->mContact = Vector3(1.0f, 0.0f, 0.0f);
    // The farthest contact goes in first, so the sweep has to replace a record it already holds.
    Add(far.Get());
    Add(near.Get());
    Add(tie.Get());
    HitResultSweptObject hit;
    // From the start at x = -1 the contacts lie 4, 2 and 2 away. All three fakes must be asked,
    // since a later one could be nearer.
    ASSERT_TRUE(mWorld->SweepSphere(Vector3(-1.0f, 0.0f, 0.0f), Vector3(4.0f, 0.0f, 0.0f), &hit,
                                    gDefaultCollisionFilter, 0.5f));
    EXPECT_EQ(hit.mPosition, near->mContact);
    EXPECT_EQ(hit.mCollidable, static_cast<CollisionInterface*>(near.Get())) << "ties keep the earlier candidate";
    EXPECT_EQ(far->mAsked + near->mAsked + tie->mAsked, 3);

    ASSERT_TRUE(mWorld->SweepEllipsoid(Vector3(-1.0f, 0.0f, 0.0f), Vector3(4.0f, 0.0f, 0.0f), Matrix3x3::Identity,
                                       nullptr, gDefaultCollisionFilter));
    // The total was 3 after the first sweep, so 4 means that just one more fake was asked.
    EXPECT_EQ(far->mAsked + near->mAsked + tie->mAsked, 4) << "without a record the first contact ends the sweep";
}

TEST_F(CollisionWorldTest, GatheringOverNoAcceptedObjectGivesTheEndWordAlone)
{
    Held<FakeCollidable> fake = MakeFake(Box::Unit, 1);
    Add(fake.Get());
    CollisionCandidateStream stream;
    // The fake overlaps the box, so it is the filter of 0 that keeps it out. The stream still gets
    // its closing 0, which lets a reader find the end.
    EXPECT_FALSE(mWorld->GatherCandidates(Box::Unit, stream, CollisionFilter(0)));
    ASSERT_EQ(stream.GetCount(), 1);
    EXPECT_EQ(stream.GetWord(0), 0u);
}

TEST_F(CollisionWorldTest, GatheredQueriesAskEachAcceptedObjectOnce)
{
    Held<FakeCollidable> a = MakeFake(Box::Unit, 1);
    Held<FakeCollidable> b = MakeFake(Box::Unit, 1, true);
    Held<FakeCollidable> c = MakeFake(Box::Unit, 1);
    Add(a.Get());
    Add(b.Get());
    Add(c.Get());
    CollisionCandidateStream stream;
    ASSERT_TRUE(mWorld->GatherCandidates(Box::Unit, stream, gDefaultCollisionFilter));
    // Two words for each of the three objects and one end word: 2 * 3 + 1 = 7.
    ASSERT_EQ(stream.GetCount(), 7);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(stream.GetWord(2 * i + 1), 1u) << "an empty block";
    }
    EXPECT_EQ(stream.GetWord(6), 0u);

    // Changed after gathering, so c is still in the stream. The query applies its own filter again
    // and must skip it.
    c->mGroup = 0x01000000u;
    HitResultObject hits[4];
    EXPECT_EQ(mWorld->QueryGatheredSphere(stream, Sphere(Vector3::Zero, 1.0f), hits, 4, gDefaultCollisionFilter), 2);
    EXPECT_EQ(a->mAsked, 1);
    EXPECT_EQ(b->mAsked, 1);
    EXPECT_EQ(c->mAsked, 0);
    HitResultSweptObject hit;
    EXPECT_TRUE(
        mWorld->SweepGatheredSphere(stream, Vector3::Zero, Vector3::UnitX, &hit, gDefaultCollisionFilter, 0.5f));
    // Only b was made to block, so a is passed over although the filter accepts it.
    EXPECT_EQ(hit.mCollidable, static_cast<CollisionInterface*>(b.Get()));
}

TEST_F(CollisionWorldTest, AnObjectAddedAfterTheRebuildIsFoundAndRefiledByTheNextRebuild)
{
    std::vector<Held<FakeCollidable>> row;
    for (int i = 0; i < 9; ++i)
    {
        float x = 10.0f * static_cast<float>(i);
        row.push_back(MakeFake(Box(Vector3(x, 0.0f, 0.0f), Vector3(x + 1.0f, 1.0f, 1.0f)), 1));
        Add(row.back().Get());
    }
    mWorld->Rebuild();
    // Makes sure that the nine boxes were split over several nodes; in a single node, filing by
    // place would not be tested.
    ASSERT_GT(mWorld->GetTree().GetNodeCount(), 1);
    // Lies beyond the row, whose last box ends at x = 81, so it is outside everything the rebuild
    // saw.
    Held<FakeCollidable> late = MakeFake(Box(Vector3(85.0f, 0.0f, 0.0f), Vector3(86.0f, 1.0f, 1.0f)), 1);
    Add(late.Get());
    EXPECT_EQ(mWorld->QuerySphere(Sphere(Vector3(85.5f, 0.5f, 0.5f), 0.2f), nullptr, 0, gDefaultCollisionFilter), 1);

    // The rebuild files every object by the box it answers now, even one that moved without an update.
    row[0]->mBounds = Box(Vector3(50.0f, 5.0f, 0.0f), Vector3(51.0f, 6.0f, 1.0f));
    mWorld->Rebuild();
    EXPECT_EQ(mWorld->QuerySphere(Sphere(Vector3(85.5f, 0.5f, 0.5f), 0.2f), nullptr, 0, gDefaultCollisionFilter), 1);
    HitResultObject hits[2];
    // The sixth box of the row also spans x = 50 to 51 but ends at y = 1, so at y = 5.5 only the
    // moved object can answer.
    ASSERT_EQ(mWorld->QuerySphere(Sphere(Vector3(50.5f, 5.5f, 0.5f), 0.2f), hits, 2, gDefaultCollisionFilter), 1);
    EXPECT_EQ(hits[0].mCollidable, static_cast<CollisionInterface*>(row[0].Get()));
}

TEST(CollisionRegistration, EveryConcreteCollisionClassIsCreatedByName)
{
    CollisionWorldStateGuard guard;
    RegisterCollision();
    const char* const concrete[] = {"CollisionInstance", "CollisionResourceBox", "CollisionResourceSphere",
                                    "CollisionWorld"};
    for (const char* name : concrete)
    {
        SCOPED_TRACE(name);
        SendCreateCallback create(nullptr);
        CoreObject* object = ClassRegistry::CreateObjectByName(name, create);
        ASSERT_NE(object, nullptr);
        // Compares the name of the class that was really made, so a registry entry leading to
        // another class would show.
        EXPECT_STREQ(object->GetClassDescriptor()->GetName().GetText(), name);
        EXPECT_NE(RttiCast<CollisionInterface>(object), nullptr);
        object->AddRef();
        object->Release();
    }
    // CollisionResource is not in the list of names to create; only its flags are compared.
    EXPECT_EQ(CollisionResource::StaticClassDescriptor.GetClassFlags(), CollisionResource::kClassFlags);
}
