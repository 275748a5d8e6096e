/*
 * Checks how a shot's segment finds the nearest thing it hits among actors and the collision
 * world. Each test places actors or walls on the x axis, sets a trace from the origin and reads
 * the hit from the trace's own fields. A trace goes from unset to set to traced, and only Set
 * makes it ready to search again. Actors are searched first and the world afterwards, only up to
 * the best actor hit. The actors count their ray tests, so a test can tell one that was skipped
 * from one that was asked and missed.
 */
#include "weapons/damage/ShotTrace.h"

#include "tests/weapons/damage/TraceTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using trace_test::TraceActor;
using trace_test::TraceWorld;

// The mask most tests pass: it admits any actor, and MakeActor gives this flag to each actor it
// makes.
constexpr uint32_t kActors = kEntityActor;

class ShotTraceTest : public TraceWorld
{
protected:
    // Along +x from the origin, 100 long.
    static ShotTrace AlongX(float length = 100.0f)
    {
        // The expectation on Set makes a refused segment fail here, before a test draws
        // conclusions from a trace that never ran.
        ShotTrace trace;
        EXPECT_TRUE(trace.Set(Vector3(), Vector3::UnitX, length));
        return trace;
    }
};

TEST_F(ShotTraceTest, TheSmallerRayDistanceWinsEvenWhenTheOtherBoxIsEnteredFirst)
{
    // The first box is entered at 4 but its body lies 4 deeper (8); the second is entered at 6 with its body at 6.5.
    TraceActor* first = MakeActor(Vector3(5.0f, 0.0f, 0.0f));
    first->mDepth = 4.0f;
    first->mZone = 1;
    TraceActor* second = MakeActor(Vector3(7.0f, 0.0f, 0.0f));
    second->mDepth = 0.5f;
    second->mZone = 5;

    ShotTrace trace = AlongX();
    // The first box is entered at 4 and answers 8. The second is entered at 6, which is nearer
    // than 8, so it is still asked, and its 6.5 replaces the first answer.
    trace.Trace(nullptr, kActors, true);
    EXPECT_TRUE(trace.IsTraced());
    ASSERT_TRUE(trace.IsEntityHit());
    EXPECT_EQ(trace.mHitNode, second);
    EXPECT_EQ(trace.mHitZone, 5);
    EXPECT_FLOAT_EQ(trace.mLength, 6.5f);
    EXPECT_FLOAT_EQ(trace.mHitPoint.x, 6.5f);
    // In the actor's space: 0.5 behind its position.
    EXPECT_FLOAT_EQ(trace.mLocalHitPoint.x, -0.5f);
    EXPECT_FLOAT_EQ(trace.mLocalHitNormal.x, -1.0f);
    // The ray test named no bone, so the hit point in bone space is the same as the local one.
    EXPECT_EQ(trace.mBoneHitPoint.x, trace.mLocalHitPoint.x);
    EXPECT_EQ(trace.mCollisionObject, nullptr);
    EXPECT_EQ(trace.mSurfaceId, ShotTrace::kNoSurface);
    // Both were asked: the sort only makes early rejection likely.
    EXPECT_EQ(first->mRayTests, 1);
    EXPECT_EQ(second->mRayTests, 1);
}

TEST_F(ShotTraceTest, AnEntityHitTakesTheSurfaceCollisionObjectAndBoneOfTheRayTest)
{
    // A collision object the actor names; not skinned, so the bone space is the local space.
    CollisionInstance* shape = AddBox(Box(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f)), Vector3(0, 50, 0), 3);
    struct Case
    {
        const char* mName;
        int32_t mSurface;
        CollisionInterface* mObject;
        int32_t mBone;
    };
    const Case cases[] = {
        {"surface only", 9, nullptr, -1},
        {"surface, object and bone", 12, shape, 4},
        {"nothing named", -1, nullptr, -1},
    };
    // One actor serves all cases, since its answers are rewritten each time, but the trace must be
    // a new one because it holds the last hit.
    TraceActor* actor = MakeActor(Vector3(5.0f, 0.0f, 0.0f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        actor->mSurface = c.mSurface;
        actor->mCollisionObject = c.mObject;
        actor->mBone = c.mBone;
        // A value carried over from an earlier case cannot pass for this one's, since the trace
        // starts empty.
        ShotTrace trace = AlongX();
        trace.Trace(nullptr, kActors, false);
        ASSERT_TRUE(trace.IsEntityHit());
        EXPECT_EQ(trace.mSurfaceId, c.mSurface);
        EXPECT_EQ(trace.mCollisionObject, c.mObject);
        EXPECT_EQ(trace.mBoneIndex, c.mBone);
        EXPECT_EQ(trace.mBoneHitPoint.x, trace.mLocalHitPoint.x);
    }
}

TEST_F(ShotTraceTest, ABoxBeyondTheBestHitIsNotAsked)
{
    TraceActor* nearActor = MakeActor(Vector3(5.0f, 0.0f, 0.0f));
    TraceActor* farActor = MakeActor(Vector3(20.0f, 0.0f, 0.0f));
    ShotTrace trace = AlongX();
    trace.Trace(nullptr, kActors, false);
    EXPECT_EQ(trace.mHitNode, nearActor);
    // The near actor is hit at 5 - 1 = 4 and the far box begins at 19, so its ray test is skipped.
    EXPECT_EQ(farActor->mRayTests, 0);
}

TEST_F(ShotTraceTest, TheShooterIsNeverHitEvenFromInsideItsBox)
{
    // The shooter's box reaches from -1 to 1 and so contains the start of the segment. It has to
    // be left out by identity before its ray test, as the count of 0 below shows.
    TraceActor* shooter = MakeActor(Vector3(0.0f, 0.0f, 0.0f));
    TraceActor* target = MakeActor(Vector3(10.0f, 0.0f, 0.0f));
    ShotTrace trace = AlongX();
    trace.Trace(shooter, kActors, true);
    EXPECT_EQ(trace.mHitNode, target);
    EXPECT_EQ(shooter->mRayTests, 0);
}

TEST_F(ShotTraceTest, TheMaskAndTheAliveFlagChooseTheEntitiesAsked)
{
    struct Case
    {
        const char* mName;
        uint32_t mExtraFlags;
        uint32_t mMask;
        bool mAlive;
        bool mHit;
    };
    // The actor always has the actor and Draskari flags, plus the extra ones. One shared bit with
    // the mask is enough; the player mask finds it only when the player flag was added.
    const Case cases[] = {
        {"actor bit in the mask", 0, kEntityActor, true, true},
        {"player bit only", 0, kEntityPlayer, true, false},
        {"player actor, player mask", kEntityPlayer, kEntityPlayer, true, true},
        {"dead", 0, kEntityActor, false, false},
        {"mask 0 asks no entity", 0, 0, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        TraceActor* actor =
            MakeActor(Vector3(10.0f, 0.0f, 0.0f), Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)), c.mExtraFlags);
        if (!c.mAlive)
        {
            actor->Kill();
        }
        ShotTrace trace = AlongX();
        trace.Trace(nullptr, c.mMask, false);
        EXPECT_EQ(trace.IsEntityHit(), c.mHit);
        // The actor is taken out and the tree rebuilt, so the next case meets only its own actor
        // at the same place.
        mDatabase->RemoveObject(actor);
        mManager->RebuildTree();
    }
}

TEST_F(ShotTraceTest, AWallInFrontReplacesTheActorHitAndOneBehindIsNeverReached)
{
    struct Case
    {
        const char* mName;
        float mWallAt;
        bool mWallHit;
        float mLength;
    };
    // The actor's box starts at 10 - 1 = 9. A wall at 3 is nearer and takes over the hit; one at
    // 12 lies past the 9 that the world is searched to.
    const Case cases[] = {
        {"wall in front", 3.0f, true, 3.0f},
        // Asked over the whole segment the wall would stand as another node's hit; asked only up to the actor it is
        // never found.
        {"wall behind", 12.0f, false, 9.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        TraceActor* actor = MakeActor(Vector3(10.0f, 0.0f, 0.0f));
        CollisionInstance* wall = AddWall(c.mWallAt, 7);
        ShotTrace trace = AlongX();
        trace.Trace(nullptr, kActors, true);
        EXPECT_FLOAT_EQ(trace.mLength, c.mLength);
        if (c.mWallHit)
        {
            EXPECT_TRUE(trace.IsWorldHit());
            // The wall is one object compared through two base classes, so the casts give each
            // comparison the pointer of the right base.
            EXPECT_EQ(trace.mHitNode, static_cast<WorldNode*>(wall));
            EXPECT_EQ(trace.mSurfaceId, 7);
            EXPECT_EQ(trace.mCollisionObject, static_cast<CollisionInterface*>(wall));
            EXPECT_EQ(trace.mBoneIndex, ShotTrace::kNoBone);
            // In the wall's own space its near face is x = 0.
            EXPECT_FLOAT_EQ(trace.mLocalHitPoint.x, 0.0f);
            EXPECT_FLOAT_EQ(trace.mLocalHitNormal.x, -1.0f);
        }
        else
        {
            EXPECT_TRUE(trace.IsEntityHit());
            EXPECT_EQ(trace.mHitNode, actor);
        }
        // The wall leaves the world and the list of added instances together, because the
        // fixture's destructor removes everything still on that list. The instance itself stays
        // held by the fixture until then.
        mWorld->Remove(wall);
        mAdded.pop_back();
        mDatabase->RemoveObject(actor);
        mManager->RebuildTree();
    }
}

TEST_F(ShotTraceTest, WithoutMaskAndWorldNothingIsHitAndTheHitPointIsTheEnd)
{
    // Both the actor and the wall lie within the 50, so only the empty mask and the world switch
    // keep them from being hit.
    MakeActor(Vector3(10.0f, 0.0f, 0.0f));
    AddWall(20.0f);
    ShotTrace trace = AlongX(50.0f);
    trace.Trace(nullptr, 0, false);
    EXPECT_FALSE(trace.IsEntityHit());
    EXPECT_FALSE(trace.IsWorldHit());
    EXPECT_EQ(trace.mHitNode, nullptr);
    EXPECT_FLOAT_EQ(trace.mHitPoint.x, 50.0f);
    EXPECT_FLOAT_EQ(trace.mLength, 50.0f);
    // A miss leaves the normal pointing along the shot, +x, whereas a hit's normal points back at
    // the shooter.
    EXPECT_EQ(trace.mHitNormal.x, 1.0f);
    EXPECT_EQ(trace.mSurfaceId, ShotTrace::kNoSurface);
}

TEST_F(ShotTraceTest, ATraceRunsOncePerSet)
{
    ShotTrace trace = AlongX();
    trace.Trace(nullptr, kActors, true);
    EXPECT_FALSE(trace.IsWorldHit());
    // Something appears on the segment: the traced record stays as it is until Set starts it over.
    AddWall(5.0f);
    trace.Trace(nullptr, kActors, true);
    EXPECT_FALSE(trace.IsWorldHit());
    EXPECT_FLOAT_EQ(trace.mLength, 100.0f);
    // Set drops the old result and returns the state to set; without it the third Trace would be
    // ignored like the second.
    ASSERT_TRUE(trace.Set(Vector3(), Vector3::UnitX, 100.0f));
    EXPECT_EQ(trace.mState, ShotTrace::kStateSet);
    trace.Trace(nullptr, kActors, true);
    EXPECT_TRUE(trace.IsWorldHit());
    EXPECT_FLOAT_EQ(trace.mLength, 5.0f);
}

TEST_F(ShotTraceTest, ResetClearsTheSegmentAndTheHit)
{
    ShotTrace trace = AlongX();
    // The wall gives the trace a real hit first, so the checks after Reset show that fields were
    // cleared and not just never written.
    AddWall(5.0f);
    trace.Trace(nullptr, kActors, true);
    trace.Reset();
    EXPECT_EQ(trace.mState, ShotTrace::kStateUnset);
    EXPECT_EQ(trace.mLength, 0.0f);
    EXPECT_EQ(trace.mHitNode, nullptr);
    EXPECT_EQ(trace.mCollisionObject, nullptr);
    EXPECT_EQ(trace.mSurfaceId, ShotTrace::kNoSurface);
    EXPECT_EQ(trace.mHitZone, ShotTrace::kNoZone);
    EXPECT_EQ(trace.mBoneIndex, ShotTrace::kNoBone);
}

TEST_F(ShotTraceTest, DistanceToAPointIsToTheNearestPointUpToTheHit)
{
    ShotTrace trace = AlongX();
    AddWall(10.0f);
    trace.Trace(nullptr, 0, true);
    struct Case
    {
        Vector3 mPoint;
        float mDistanceSq;
    };
    // The line to measure from is 0 to 10, cut short by the wall. Above its middle the distance is
    // 3, squared 9. At 20 it is 10 past the end, squared 100. At -2 the nearest point is the
    // start, giving 4 + 1 = 5.
    const Case cases[] = {
        {Vector3(5.0f, 3.0f, 0.0f), 9.0f},
        // Beyond the hit point the distance is to the hit point, not to the segment as set.
        {Vector3(20.0f, 0.0f, 0.0f), 100.0f},
        {Vector3(-2.0f, 0.0f, 1.0f), 5.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(trace.DistanceSqToPoint(c.mPoint), c.mDistanceSq);
    }
}

TEST_F(ShotTraceTest, TheCandidateArrayIsKeptFromTraceToTrace)
{
    // The centres run from 5 to 62 in steps of 3, so all 20 boxes lie on the 100 long segment and
    // become candidates.
    for (int i = 0; i < 20; ++i)
    {
        MakeActor(Vector3(float(5 + 3 * i), 0.0f, 0.0f));
    }
    ShotTrace trace = AlongX();
    trace.Trace(nullptr, kActors, false);
    const int capacity = ShotTrace::GetCandidateCapacity();
    EXPECT_GE(capacity, 20);
    ShotTrace shorter;
    // At 6 long the segment meets only the first box, from 4 to 6, since the next starts at 7. The
    // array belongs to the class and not to a trace, so a short trace by another object must not
    // shrink it.
    ASSERT_TRUE(shorter.Set(Vector3(), Vector3::UnitX, 6.0f));
    shorter.Trace(nullptr, kActors, false);
    EXPECT_EQ(ShotTrace::GetCandidateCapacity(), capacity);
}

} // namespace
