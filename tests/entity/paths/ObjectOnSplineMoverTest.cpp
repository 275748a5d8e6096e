/*
 * Drives a spline mover by hand, one update at a time, and checks its state, speed, time on the
 * path, posted messages and the place of what it carries. The paths are straight with time equal
 * to x, so a speed, a time and a position can be compared as plain numbers. Messages gather in a
 * queue that the fixture installs and drains between checks. The checkpoint tests save one mover
 * and load whole or damaged records into another, expecting either the full record or no change.
 * The last test lets a carried plate move a humanoid, with the carrier updated first.
 */
#include "entity/paths/ObjectOnSplineMover.h"

#include "base/containers/Counted.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "core/script/ScriptMessage.h"
#include "core/world/WorldNode.h"
#include "entity/core/EntityFlags.h"
#include "entity/movers/HumanoidActorMover.h"
#include "entity/paths/PathInstance.h"
#include "entity/paths/PathResource.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/entity/HumanoidTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A straight path along x (position = time) of the length, a plain node to carry and the script message queue that
// the mover posts to.
class SplineMoverTest : public EntityWorld
{
protected:
    // The queue member is built before this body runs, so the services receive a live queue before
    // a mover can post.
    SplineMoverTest() { mServices.mGameSystem.mScriptMessageQueue = mQueue.Get(); }

    // Length zero gives a path without samples. Otherwise two samples suffice: time runs from 0 to
    // the length and x with it, so a speed of 2 on the path is a velocity of 2 along x. The result
    // is owned by mPaths.
    PathInstance* MakePath(float length)
    {
        Counted<PathResource> resource(new PathResource());
        Array<PathElement> samples;
        if (length > 0.0f)
        {
            samples.Add(PathElement(0.0f, Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity));
            samples.Add(PathElement(length, Vector3(length, 0.0f, 0.0f), Quaternion::Identity));
        }
        resource->SetSamples(samples);
        Counted<PathInstance> instance(new PathInstance());
        instance->SetPath(resource.Get(), kAttributeReasonDefault);
        mPaths.push_back(instance);
        return instance.Get();
    }

    // A mover on a path of the length carrying the node.
    ObjectOnSplineMover* MakeMover(float length, bool looping = false)
    {
        // The fixture owns the mover and the caller gets a plain pointer, which stays valid when
        // the vector grows because the vector stores holders and not movers.
        mMovers.emplace_back(new ObjectOnSplineMover());
        ObjectOnSplineMover* mover = mMovers.back().Get();
        (void)mover->SetName(String("Lift"));
        // The path goes in before the caller adds tags, since setting a path clears them.
        mover->SetPath(MakePath(length));
        mover->SetLooping(looping);
        // Movers made within one test share this node, so its position is the one written by
        // whichever mover moved it last.
        mover->AttachToNode(mNode.Get());
        return mover;
    }

    // The names posted since the last call.
    std::vector<std::string> Posted()
    {
        // Keeps the order in which the messages were posted. Clearing the queue afterwards lets a
        // test check one update without seeing the messages of those before.
        std::vector<std::string> names;
        for (const Counted<ScriptMessage>& message : mQueue->GetReadyMessages())
        {
            names.push_back(message->GetID().GetText());
        }
        mQueue->ClearReadyMessages();
        return names;
    }

    // Lists the names in the order the mover stores its tags, which is how the tests see the
    // sorting.
    static std::vector<std::string> TagNames(const ObjectOnSplineMover& mover)
    {
        std::vector<std::string> names;
        for (const PathTag* tag : mover.GetTags())
        {
            names.push_back(tag->mName.GetText());
        }
        return names;
    }

    Counted<ScriptMessageQueue> mQueue{new ScriptMessageQueue()};
    Counted<WorldNode> mNode{new WorldNode()};
    std::vector<Counted<PathInstance>> mPaths;
    std::vector<Counted<ObjectOnSplineMover>> mMovers;
};

using Strings = std::vector<std::string>;

TEST_F(SplineMoverTest, ThePathClassesAndTheMoverAreMadeByNameAndAnUnnamedMoverAnswersItsClassName)
{
    for (const char* name : {"PathResource", "PathInstance", "ObjectOnSplineMover"})
    {
        SCOPED_TRACE(name);
        SendCreateCallback callback(mDatabase);
        // Goes through the class registry, so a class that was not registered under its name gives
        // null and ends the test here.
        Counted<CoreObject> made(ClassRegistry::CreateObjectByName(String(name), callback));
        ASSERT_NE(made.Get(), nullptr);
        EXPECT_STREQ(made->GetClassDescriptor()->GetName().GetText(), name);
    }
    Counted<ObjectOnSplineMover> mover(new ObjectOnSplineMover());
    EXPECT_STREQ(mover->GetName().GetText(), "ObjectOnSplineMover");
    EXPECT_TRUE(RttiCast<ObjectMover>(mover.Get()) != nullptr);
}

TEST_F(SplineMoverTest, ANewMoverIsStillStartMovesItAndAfterStopItMovesUntilItsSpeedIsZero)
{
    ObjectOnSplineMover* mover = MakeMover(100.0f);
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(mover->GetState(), ObjectOnSplineMover::kStopped);
    // Stopping a mover that never ran must not put it into braking, so the state is read again.
    mover->Stop();
    EXPECT_EQ(mover->GetState(), ObjectOnSplineMover::kStopped);
    mover->SetSpeed(0.5f);
    mover->SetAcceleration(1.0f);
    mover->SetMaxSpeed(4.0f);
    mover->Start();
    EXPECT_TRUE(mover->IsMoving());
    // The speed grows by acceleration times time, 0.5 + 1.0 * 0.25 = 0.75. These values are exact
    // in binary, which allows comparison without a tolerance.
    mover->Update(0.25f);
    EXPECT_EQ(mover->GetSpeed(), 0.75f);
    mover->Stop();
    EXPECT_TRUE(mover->IsMoving());
    // Braking takes the same 0.25 off per update, so 0.75 needs three of them to reach zero. The
    // mover counts as moving until the last one.
    const float expected[] = {0.5f, 0.25f, 0.0f};
    for (float speed : expected)
    {
        SCOPED_TRACE(speed);
        EXPECT_TRUE(mover->IsMoving());
        mover->Update(0.25f);
        EXPECT_EQ(mover->GetSpeed(), speed);
    }
    EXPECT_FALSE(mover->IsMoving());
    const float stoppedAt = mover->GetCurrentTime();
    mover->Update(0.25f);
    EXPECT_EQ(mover->GetCurrentTime(), stoppedAt);
}

TEST_F(SplineMoverTest, StartAtSpeedKeepsTheDestinationAndStopAtRestChangesNothing)
{
    ObjectOnSplineMover* mover = MakeMover(100.0f);
    mover->SetMaxSpeed(3.0f);
    mover->SetSpeed(3.0f);
    mover->SetAcceleration(1.0f);
    // The approach begins at 80 - 2 = 78, far from the start, so braking cannot interfere with the
    // states checked here.
    mover->AddDestinationTag(80.0f, String("Dock"), 2.0f);
    mover->GoToDestinationTag(String("Dock"));
    // One update is needed for the mover to notice that it is already at the maximum speed and
    // change to cruising.
    mover->Update(0.1f);
    ASSERT_EQ(mover->GetState(), ObjectOnSplineMover::kCruising);
    ASSERT_NE(mover->GetDestination(), nullptr);
    mover->Start();
    EXPECT_EQ(mover->GetState(), ObjectOnSplineMover::kCruising);
    EXPECT_NE(mover->GetDestination(), nullptr);
    // An unknown destination leaves none: the mover runs on.
    mover->GoToDestinationTag(String("Nowhere"));
    EXPECT_EQ(mover->GetDestination(), nullptr);
    // The state returns to accelerating although the speed is at its maximum; the next update
    // would be the one to settle it.
    EXPECT_EQ(mover->GetState(), ObjectOnSplineMover::kAccelerating);
}

TEST_F(SplineMoverTest, SetCurrentTimeWrapsOnALoopAndClampsOtherwise)
{
    const struct
    {
        float mTime;
        bool mLooping;
        float mExpected;
    } cases[] = {
        {-2.0f, true, 8.0f}, {-2.0f, false, 0.0f}, {25.0f, true, 5.0f}, {25.0f, false, 10.0f}, {4.0f, true, 4.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mTime) + (c.mLooping ? " looping" : ""));
        ObjectOnSplineMover* mover = MakeMover(10.0f, c.mLooping);
        // Placed between the path's start and the new time, where a jump treated as travel from 0
        // would pass it.
        mover->AddEventTag(c.mExpected * 0.5f, String("Between"));
        mover->SetCurrentTime(c.mTime);
        EXPECT_EQ(mover->GetCurrentTime(), c.mExpected);
        // The jump passes no tag: the next update starts from the new time.
        mover->Update(0.1f);
        const Strings posted = Posted();
        // Counts one name and does not demand an empty list, because a mover standing at the end
        // of a path that does not loop posts End as well.
        EXPECT_EQ(std::count(posted.begin(), posted.end(), "Between"), 0);
    }
}

TEST_F(SplineMoverTest, APathOfLengthZeroHoldsEveryTimeAtZeroEvenWhenLooping)
{
    for (float t : {-3.0f, 0.0f, 3.0f})
    {
        for (bool looping : {true, false})
        {
            SCOPED_TRACE(std::to_string(t) + (looping ? " looping" : ""));
            float time = t;
            // The answer is true for a time that was zero already, too. Length zero needs its own
            // case, since a remainder of division by zero is NaN.
            EXPECT_TRUE(ObjectOnSplineMover::WrapTime(time, 0.0f, looping));
            EXPECT_EQ(time, 0.0f);
        }
    }
    ObjectOnSplineMover* mover = MakeMover(0.0f, true);
    mover->SetCurrentTime(3.0f);
    EXPECT_EQ(mover->GetCurrentTime(), 0.0f);
    mover->SetSpeed(1.0f);
    mover->Update(0.5f);
    EXPECT_EQ(mover->GetCurrentTime(), 0.0f);
    // The path has no samples to take a position from, so the node has to stay at the origin.
    EXPECT_EQ(mNode->GetLocalTransform().GetTranslation(), Vector3::Zero);
}

TEST_F(SplineMoverTest, TagsSortByTimeAndEqualTimesKeepTheOrderTheyWereAddedIn)
{
    ObjectOnSplineMover* mover = MakeMover(10.0f);
    // Two tags at time 3 are added with an earlier one between them, so the sorting has to move
    // tags without swapping the equal pair.
    mover->AddEventTag(3.0f, String("ThreeFirst"));
    mover->AddEventTag(1.0f, String("One"));
    mover->AddEventTag(3.0f, String("ThreeSecond"));
    mover->AddEventTag(2.0f, String("Two"));
    EXPECT_EQ(TagNames(*mover), (Strings{"One", "Two", "ThreeFirst", "ThreeSecond"}));
    // A second destination of a name is ignored; an event tag may share the name of a destination.
    mover->AddDestinationTag(5.0f, String("Dock"), -2.0f);
    mover->AddDestinationTag(6.0f, String("Dock"), 1.0f);
    mover->AddEventTag(5.0f, String("Dock"));
    mover->AddEventTag(7.0f, String("One"));
    // Names are unique within a kind. Dock at 6 is dropped because a destination has that name,
    // and One at 7 because an event has it, while Dock appears twice as one destination and one
    // event.
    EXPECT_EQ(TagNames(*mover), (Strings{"One", "Two", "ThreeFirst", "ThreeSecond", "Dock", "Dock"}));
    const PathTag* dock = mover->FindTag(String("Dock"), PathTag::kDestination);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->mTime, 5.0f);
    // The approach was given as -2 and is kept as 2: it is a distance, used on whichever side the
    // mover arrives from.
    EXPECT_EQ(dock->mApproach, 2.0f);
    EXPECT_EQ(mover->FindTag(String("Dock"), PathTag::kEvent)->mFlags, PathTag::kEvent);
    // A new path clears them.
    mover->SetPath(MakePath(10.0f));
    EXPECT_TRUE(mover->GetTags().IsEmpty());
}

TEST_F(SplineMoverTest, AMoverWithoutAVelocityOfItsOwnAnswersZero)
{
    TestMover plain;
    EXPECT_EQ(plain.GetVelocity(), Vector3::Zero);
    ObjectOnSplineMover* mover = MakeMover(100.0f);
    EXPECT_EQ(mover->GetVelocity(), Vector3::Zero);
    mover->SetSpeed(2.0f);
    // A speed other than zero is enough to move the mover, even though Start was not called.
    mover->Update(0.5f);
    EXPECT_EQ(mover->GetVelocity(), Vector3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(mover->GetCurrentVelocity(), 2.0f);
}

TEST_F(SplineMoverTest, FromStoppedTheSpeedGrowsByTheAccelerationAndCruisesExactlyAtTheMaximum)
{
    // The steps are powers of two, so the sums stay exact. From 2 to 4 at an acceleration of 1
    // takes 2, 4 and 8 updates.
    for (float dt : {1.0f, 0.5f, 0.25f})
    {
        SCOPED_TRACE(dt);
        ObjectOnSplineMover* mover = MakeMover(100.0f);
        mover->SetSpeed(2.0f);
        mover->SetAcceleration(1.0f);
        mover->SetMaxSpeed(4.0f);
        mover->Start();
        float speed = 2.0f;
        while (speed < 4.0f)
        {
            EXPECT_EQ(mover->GetState(), ObjectOnSplineMover::kAccelerating);
            mover->Update(dt);
            speed += dt;
            EXPECT_EQ(mover->GetSpeed(), speed);
        }
        // The update that reaches the maximum also changes the state, so no further update is
        // needed before cruising.
        EXPECT_EQ(mover->GetState(), ObjectOnSplineMover::kCruising);
        mover->Update(dt);
        EXPECT_EQ(mover->GetSpeed(), 4.0f);
        // Backwards likewise, to minus the maximum.
        mover->SetAcceleration(-8.0f);
        // Start does nothing to a cruising mover, so Stop comes first to take it out of that state
        // and let the new acceleration act.
        mover->Stop();
        mover->Start();
        // From 4 to -4 at 8 per second takes one second, four updates at most. The bound ends the
        // loop if cruising is never reached, and the check below then fails instead of the test
        // hanging.
        for (int i = 0; i < 100 && mover->GetState() != ObjectOnSplineMover::kCruising; ++i)
        {
            mover->Update(dt);
        }
        EXPECT_EQ(mover->GetSpeed(), -4.0f);
    }
}

TEST_F(SplineMoverTest, ALoopWrapsAcrossItsSeamPostsEndAndPassesOnlyTheTagsBetween)
{
    ObjectOnSplineMover* mover = MakeMover(10.0f, true);
    mover->AddEventTag(0.2f, String("Near"));
    mover->AddEventTag(9.4f, String("Late"));
    mover->AddEventTag(0.5f, String("AtTheEnd"));
    mover->AddEventTag(9.5f, String("AtTheStart"));
    // Forward, 9.5 + 1 = 10.5 wraps to 0.5. The old time is left out and the new one counts, so
    // AtTheStart at 9.5 stays silent and AtTheEnd at 0.5 is posted. This way a tag hit exactly by
    // one update is not posted again by the next.
    mover->SetCurrentTime(9.5f);
    mover->SetSpeed(1.0f);
    mover->Update(1.0f);
    EXPECT_EQ(mover->GetCurrentTime(), 0.5f);
    EXPECT_EQ(Posted(), (Strings{"End", "Near", "AtTheEnd"}));
    EXPECT_NEAR(mNode->GetLocalTransform().GetTranslation().x, 0.5f, 1e-6f);
    // Backwards over the seam: the tags from the new time to the old one, the old one left out.
    mover->SetSpeed(-1.0f);
    // From 0.5 back by 1 gives -0.5, which wraps to 9.5. Now it is AtTheEnd that lies on the old
    // time and AtTheStart on the new one.
    mover->Update(1.0f);
    EXPECT_EQ(mover->GetCurrentTime(), 9.5f);
    EXPECT_EQ(Posted(), (Strings{"End", "Near", "AtTheStart"}));
    // Backwards within the path: only the tags it crossed.
    mover->Update(0.2f);
    EXPECT_EQ(Posted(), Strings{"Late"});
}

TEST_F(SplineMoverTest, APathThatDoesNotLoopPostsEndInEveryUpdateAtItsEnd)
{
    ObjectOnSplineMover* mover = MakeMover(10.0f);
    mover->SetCurrentTime(9.5f);
    mover->SetSpeed(1.0f);
    for (int update = 0; update < 3; ++update)
    {
        SCOPED_TRACE(update);
        // 9.5 + 1 is clamped to 10. The later updates do not advance at all and still post, so a
        // listener must be ready for repeated End messages.
        mover->Update(1.0f);
        EXPECT_EQ(mover->GetCurrentTime(), 10.0f);
        EXPECT_EQ(Posted(), Strings{"End"});
    }
    // Standing at the end is what posts the message; a speed is not needed.
    mover->SetSpeed(0.0f);
    mover->Update(1.0f);
    EXPECT_EQ(Posted(), Strings{"End"});
    // The message names the mover as sender and the node as its object.
    mover->Update(1.0f);
    // Reads the queue directly, because Posted returns names alone and clears the messages. The
    // count is asserted first as the next lines index the list.
    ASSERT_EQ(mQueue->GetReadyMessages().GetCount(), 1);
    EXPECT_EQ(mQueue->GetReadyMessages()[0]->GetSender(), mover);
    EXPECT_EQ(mQueue->GetReadyMessages()[0]->GetObject(), mNode.Get());
}

TEST_F(SplineMoverTest, ADestinationRunBrakesInItsApproachCreepsAndStopsExactlyOnTheTag)
{
    // Forward from 0 the window is [6, 8]; backwards from 16 it is [8, 10].
    const struct
    {
        float mStart;
        float mSign;
        float mAcceleration;
        float mWindowLow;
        float mWindowHigh;
    } cases[] = {
        {0.0f, 1.0f, 1.0f, 6.0f, 8.0f},
        {0.0f, 1.0f, 10.0f, 6.0f, 8.0f},
        {16.0f, -1.0f, 1.0f, 8.0f, 10.0f},
        {16.0f, -1.0f, 10.0f, 8.0f, 10.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mSign) + " " + std::to_string(c.mAcceleration));
        // At speed 3 an acceleration of 1 needs 9 / 2 = 4.5 m to stop, more than the 2 m of
        // approach, while 10 needs 0.45 m and would stop well short of the tag. Both must still
        // end at 8.0, so the stop cannot rest on the braking rate alone.
        ObjectOnSplineMover* mover = MakeMover(20.0f);
        mover->SetCurrentTime(c.mStart);
        mover->SetMaxSpeed(3.0f);
        // Speed and acceleration carry the direction in their signs, while the maximum speed is a
        // plain size.
        mover->SetSpeed(3.0f * c.mSign);
        mover->SetAcceleration(c.mAcceleration * c.mSign);
        mover->AddEventTag(4.0f, String("Bell"));
        mover->AddDestinationTag(8.0f, String("Dock"), 2.0f);
        mover->GoToDestinationTag(String("Dock"));
        mover->Update(0.1f);
        EXPECT_EQ(mover->GetState(), ObjectOnSplineMover::kCruising);
        // Lies outside both windows, so a run that never brakes fails the window check below.
        float brakingFrom = -1.0f;
        float previous = mover->GetCurrentTime();
        // The bound ends a run that never arrives; the check for the stopped state then reports
        // it.
        for (int update = 0; update < 2000 && mover->IsMoving(); ++update)
        {
            const int32_t before = mover->GetState();
            mover->Update(0.1f);
            if (before == ObjectOnSplineMover::kCruising && mover->GetState() == ObjectOnSplineMover::kBraking)
            {
                brakingFrom = mover->GetCurrentTime();
                // The time before this update must lie outside the window, which proves that
                // braking began with the first update inside it and not later.
                EXPECT_TRUE(previous < c.mWindowLow || previous > c.mWindowHigh) << previous;
            }
            if (mover->IsMoving())
            {
                // While under way the mover keeps at least a creeping speed of 0.1, so strong
                // braking cannot leave it standing short of the tag.
                EXPECT_GE(std::fabs(mover->GetSpeed()), 0.1f);
            }
            previous = mover->GetCurrentTime();
        }
        EXPECT_GE(brakingFrom, c.mWindowLow);
        EXPECT_LE(brakingFrom, c.mWindowHigh);
        EXPECT_EQ(mover->GetState(), ObjectOnSplineMover::kStopped);
        // Compared exactly: the mover is put on the tag's time and does not merely come close to
        // it.
        EXPECT_EQ(mover->GetCurrentTime(), 8.0f);
        EXPECT_EQ(mover->GetSpeed(), 0.0f);
        EXPECT_EQ(mover->GetDestination(), nullptr);
        // The bell only forward, where it lies before the dock; the dock once, last.
        const Strings posted = Posted();
        EXPECT_EQ(posted, c.mSign > 0.0f ? (Strings{"Bell", "Dock"}) : Strings{"Dock"});
    }
}

TEST_F(SplineMoverTest, SmoothedVelocityTakesTheSmallestHalfWidthForZeroAndIsZeroWithoutAPath)
{
    ObjectOnSplineMover* mover = MakeMover(10.0f);
    mover->SetSpeed(2.0f);
    // A half width of zero would divide zero by zero. It is raised to 0.001, hence the equality
    // with the next call.
    const float atZero = mover->GetSmoothedVelocityAt(5.0f, 0.0f);
    EXPECT_FALSE(std::isnan(atZero));
    EXPECT_EQ(atZero, mover->GetSmoothedVelocityAt(5.0f, 0.001f));
    // The tolerance is wider than for a half width of 1, because rounding of floats near 5 weighs
    // more over a span of 0.002.
    EXPECT_NEAR(atZero, 2.0f, 1e-2f);
    EXPECT_NEAR(mover->GetSmoothedVelocityAt(5.0f, 1.0f), 2.0f, 1e-5f);
    mover->SetPath(nullptr);
    // Without a path there is nothing to measure, and the speed of 2 still set on the mover does
    // not show through.
    EXPECT_EQ(mover->GetSmoothedVelocityAt(5.0f, 1.0f), 0.0f);
}

TEST_F(SplineMoverTest, AnEntityIsPlacedAtThePathsStartTeleportedAlongAndTakesTheVelocity)
{
    TestEntity* entity = MakeEntity("Cart");
    // Starts far from the path, so being found at the origin proves that attaching moved it there.
    entity->SetPlacement(Vector3(50.0f, 50.0f, 50.0f), Quaternion::Identity);
    ObjectOnSplineMover* mover = MakeMover(10.0f);
    mover->AttachTo(entity);
    EXPECT_EQ(mover->GetNodeEntity(), entity);
    EXPECT_EQ(entity->GetPosition(), Vector3::Zero);
    mover->SetSpeed(2.0f);
    mover->Update(0.5f);
    EXPECT_EQ(entity->GetPosition(), Vector3(1.0f, 0.0f, 0.0f));
    // The entity is given the velocity along with the new position: 2 per second for 0.5 seconds
    // also explains the x of 1.0.
    EXPECT_EQ(*entity->GetVelocity(), Vector3(2.0f, 0.0f, 0.0f));
    // The entity leaving is forgotten.
    mover->ReplaceReferences(entity, nullptr);
    EXPECT_EQ(mover->GetNode(), nullptr);
    EXPECT_EQ(mover->GetNodeEntity(), nullptr);
    // The speed is still 2, but with nothing to carry the time stands still at 1.0.
    mover->Update(0.5f);
    EXPECT_EQ(mover->GetCurrentTime(), 1.0f);
}

TEST_F(SplineMoverTest, AScriptAttachesTheMoverAndItsBadValuesAndNamesAreRefused)
{
    TestEntity* entity = MakeEntity("Cart");
    ObjectOnSplineMover* mover = MakeMover(10.0f);
    CoreScript script;
    // In Lua 0 / 0 is NaN and 1 / 0 is infinity. The remaining bad inputs are an empty name and a
    // name of 300 characters.
    ASSERT_TRUE(LoadScriptSource(script.GetContext(), R"(
        function attach() mover:AttachTo(cart) end
        function spoil()
            mover:SetSpeed(0 / 0)
            mover:SetMaxSpeed(1 / 0)
            mover:SetCurrentTime(0 / 0)
            mover:AddEventTag(0 / 0, "Nan")
            mover:AddEventTag(1, "")
            mover:AddDestinationTag(2, "Dock", 0 / 0)
            mover:AddEventTag(3, string.rep("x", 300))
        end
    )"));
    // Lua looks up globals when a function runs, so these may be set after the source is loaded
    // but must be there before the calls.
    script.SetGlobalObject(String("mover"), mover);
    script.SetGlobalObject(String("cart"), entity);
    ASSERT_TRUE(script.GetContext().CallFunction("attach")) << script.GetContext().GetLastError().GetText();
    EXPECT_EQ(entity->GetMover(), mover);
    EXPECT_EQ(mover->GetNodeEntity(), entity);

    // Known good values to compare with after the script has tried to replace them.
    mover->SetSpeed(1.5f);
    mover->SetMaxSpeed(2.0f);
    mover->SetCurrentTime(4.0f);
    SystemReportCapture reports;
    ASSERT_TRUE(script.GetContext().CallFunction("spoil")) << script.GetContext().GetLastError().GetText();
    EXPECT_EQ(mover->GetSpeed(), 1.5f);
    EXPECT_EQ(mover->GetCurrentTime(), 4.0f);
    EXPECT_TRUE(mover->GetTags().IsEmpty());
    // One report for each of the seven calls in spoil, so none is refused in silence or reported
    // twice.
    EXPECT_EQ(SystemReportCapture::Reports().size(), 7u);
    EXPECT_TRUE(SystemReportCapture::Contains("Spline mover \"Lift\": SetSpeed with"))
        << SystemReportCapture::Reports()[0];
    // AttachTo made the entity refer to the mover; the link is undone before the fixture tears the
    // two down.
    entity->SetMover(nullptr);
}

// The record of a mover with a path, tags and a destination, read into another mover.
class SplineMoverCheckpoint : public SplineMoverTest
{
protected:
    // Where the destination's index lies: the ObjectMover record (3), the path (4), looping (1), seven values (28).
    static constexpr int kDestinationOffset = 36;

    SplineMoverCheckpoint()
    {
        mSaved = MakeMover(10.0f, true);
        mSaved->AddEventTag(2.0f, String("Bell"));
        mSaved->AddDestinationTag(8.0f, String("Dock"), 1.5f);
        mSaved->SetMaxSpeed(3.0f);
        mSaved->SetSpeed(1.0f);
        mSaved->SetAcceleration(2.0f);
        mSaved->GoToDestinationTag(String("Dock"));
        // Moves the mover before saving, so that speed, time and velocity in the record differ
        // from those of a new one. It has at most 1 m behind it here and the approach begins at 8
        // - 1.5 = 6.5, so the destination is still set.
        mSaved->Update(0.5f);
        mSaved->SaveState(mStream);
        // A path of length 5 and a tag of another name tell a mover that kept its own state from
        // one that took the record, whose path is 10 long.
        mLoaded = MakeMover(5.0f);
        mLoaded->AddEventTag(1.0f, String("Other"));
    }

    std::unique_ptr<CheckpointStream> WithDestination(int32_t index) const
    {
        // Works on a copy of the bytes, so the saved stream stays intact for the next case. The
        // index is written with memcpy, as the buffer holds plain characters.
        std::string bytes(reinterpret_cast<const char*>(mStream.GetBytes()), size_t(mStream.GetSize()));
        std::memcpy(&bytes[kDestinationOffset], &index, 4);
        return mStream.CopyWithBytes(bytes.data(), int(bytes.size()));
    }

    CheckpointStream mStream;
    ObjectOnSplineMover* mSaved = nullptr;
    ObjectOnSplineMover* mLoaded = nullptr;
};

TEST_F(SplineMoverCheckpoint, TheRecordRoundTripsWithTagsAndDestination)
{
    mStream.StartReading();
    mLoaded->LoadState(mStream);
    EXPECT_FALSE(mStream.HasReadFailed());
    // The load must consume the record to its last byte; a rest would mean that saving and loading
    // disagree about the layout.
    EXPECT_EQ(mStream.GetReadPosition(), mStream.GetSize());
    EXPECT_EQ(mLoaded->GetPath(), mSaved->GetPath());
    EXPECT_TRUE(mLoaded->IsLooping());
    EXPECT_EQ(mLoaded->GetState(), mSaved->GetState());
    EXPECT_EQ(mLoaded->GetSpeed(), mSaved->GetSpeed());
    EXPECT_EQ(mLoaded->GetCurrentTime(), mSaved->GetCurrentTime());
    EXPECT_EQ(mLoaded->GetVelocity(), mSaved->GetVelocity());
    EXPECT_EQ(TagNames(*mLoaded), (Strings{"Bell", "Dock"}));
    ASSERT_NE(mLoaded->GetDestination(), nullptr);
    // The record stores an index, and loading turns it into a pointer to the loaded mover's own
    // tag, not to that of the mover that was saved.
    EXPECT_EQ(mLoaded->GetDestination(), mLoaded->GetTags()[1]);
    EXPECT_EQ(mLoaded->GetDestination()->mApproach, 1.5f);
}

TEST_F(SplineMoverCheckpoint, ADestinationIndexOutsideTheTagsIsRefusedAndNothingIsApplied)
{
    // The record holds two tags, so 0 and 1 are valid and -1 stands for no destination. Index 2 is
    // the first past the end, -2 is below the one negative value allowed, and the last is the
    // largest 32-bit integer. Index 0 is an event tag and is accepted as well.
    const struct
    {
        int32_t mIndex;
        bool mTaken;
    } cases[] = {{-1, true}, {0, true}, {1, true}, {2, false}, {-2, false}, {0x7fffffff, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mIndex);
        // A new mover for each case, so that a record taken by one cannot hide a refusal in the
        // next.
        ObjectOnSplineMover* loaded = MakeMover(5.0f);
        loaded->AddEventTag(1.0f, String("Other"));
        // A marker that a refused load has to leave alone, along with the tags and the path.
        loaded->mMoved = 7;
        SystemReportCapture reports;
        std::unique_ptr<CheckpointStream> stream = WithDestination(c.mIndex);
        loaded->LoadState(*stream);
        EXPECT_EQ(stream->HasReadFailed(), !c.mTaken);
        if (c.mTaken)
        {
            EXPECT_EQ(TagNames(*loaded), (Strings{"Bell", "Dock"}));
            EXPECT_EQ(loaded->GetDestination(), c.mIndex < 0 ? nullptr : loaded->GetTags()[c.mIndex]);
        }
        else
        {
            EXPECT_EQ(TagNames(*loaded), Strings{"Other"});
            EXPECT_EQ(loaded->GetPath()->GetLength(), 5.0f);
            EXPECT_EQ(loaded->mMoved, 7);
            EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game")) << SystemReportCapture::Reports().size();
        }
    }
}

TEST_F(SplineMoverCheckpoint, ARecordCutShortOrHoldingANanAppliesNothing)
{
    // The same mover serves for all sizes, so a value applied by one short record would still be
    // there for the later checks. Size 0 covers the empty record.
    for (int size = 0; size < mStream.GetSize(); size += 5)
    {
        SCOPED_TRACE(size);
        SystemReportCapture reports;
        std::unique_ptr<CheckpointStream> stream = mStream.CopyWithBytes(mStream.GetBytes(), size);
        mLoaded->LoadState(*stream);
        EXPECT_TRUE(stream->HasReadFailed());
        EXPECT_EQ(TagNames(*mLoaded), Strings{"Other"});
        EXPECT_EQ(mLoaded->GetPath()->GetLength(), 5.0f);
    }
    std::string bytes(reinterpret_cast<const char*>(mStream.GetBytes()), size_t(mStream.GetSize()));
    // The offset 12 used next is 3 + 4 + 1 for the first three parts and 4 for the state.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The speed: after the ObjectMover record, the path, looping and the state.
    std::memcpy(&bytes[12], &nan, 4);
    SystemReportCapture reports;
    std::unique_ptr<CheckpointStream> stream = mStream.CopyWithBytes(bytes.data(), int(bytes.size()));
    mLoaded->LoadState(*stream);
    EXPECT_TRUE(stream->HasReadFailed());
    // Zero is the speed this mover has had since it was made. A NaN that got through would fail
    // here too, as it equals nothing.
    EXPECT_EQ(mLoaded->GetSpeed(), 0.0f);
}

// A humanoid mover that takes no motion of its own: what moves the body is the platform under it.
class StandingMover : public HumanoidActorMover
{
public:
    // Writes both outputs each time, so no value the caller had in them can survive as motion.
    void TakeMotion(Vector3& translation, Quaternion& rotation) override
    {
        translation = Vector3::Zero;
        rotation = Quaternion::Identity;
    }
};

// A floor, a plate on it that a spline mover carries 1 m/s along x, and a humanoid standing on the plate.
class SplineMoverPlatform : public HumanoidWorld
{
protected:
    SplineMoverPlatform()
    {
        // The world has to exist and be current before the boxes are added to it.
        mWorld.Reset(new CollisionWorld());
        gGlobalContext.mCollisionInterface = mWorld.Get();
        mFloor = AddBox(Box(Vector3(-50.0f, -50.0f, -1.0f), Vector3(50.0f, 50.0f, 0.0f)));
        // The plate rests on the floor's top at z = 0, so its own top at 0.5 is where the humanoid
        // will stand.
        mPlate = AddBox(Box(Vector3(-2.0f, -2.0f, 0.0f), Vector3(2.0f, 2.0f, 0.5f)));
        Array<PathElement> samples;
        samples.Add(PathElement(0.0f, Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity));
        samples.Add(PathElement(10.0f, Vector3(10.0f, 0.0f, 0.0f), Quaternion::Identity));
        mPathResource->SetSamples(samples);
        mPath->SetPath(mPathResource.Get(), kAttributeReasonDefault);
    }

    // Takes the boxes out while the world and the instances are both still alive, as the members
    // are released after this body.
    ~SplineMoverPlatform() override
    {
        for (CollisionInstance* box : {mFloor.Get(), mPlate.Get()})
        {
            mWorld->Remove(box);
        }
    }

    Counted<CollisionInstance> AddBox(const Box& box)
    {
        Counted<CollisionResourceBox> resource(new CollisionResourceBox());
        resource->SetLocalBounds(box);
        mResources.push_back(resource);
        Counted<CollisionInstance> instance(new CollisionInstance());
        instance->SetResource(resource.Get(), kAttributeReasonDefault);
        // The shape's place lies in its bounds and the transform is the identity, so the
        // translation read later is exactly the distance the plate was carried.
        instance->SetLocalTransform(Matrix4x4::Identity);
        instance->SetChanged();
        mWorld->Add(instance.Get());
        return instance;
    }

    Counted<CollisionWorld> mWorld;
    std::vector<Counted<CollisionResourceBox>> mResources;
    Counted<CollisionInstance> mFloor;
    Counted<CollisionInstance> mPlate;
    Counted<PathResource> mPathResource{new PathResource()};
    Counted<PathInstance> mPath{new PathInstance()};
};

TEST_F(SplineMoverPlatform, APlateCarriedAlongThePathCarriesTheHumanoidStandingOnIt)
{
    const float dt = 1.0f / 30.0f;
    humanoid_test::TestHumanoid* rider = MakeHumanoid("Rider");
    rider->SetFlags(rider->GetFlags() | kEntityPlayer);
    // 0.1 m above the plate's top, leaving a short way to settle.
    rider->SetPlacement(Vector3(0.0f, 0.0f, 0.6f), Quaternion::Identity);
    rider->OnMoved();
    Counted<StandingMover> standing(new StandingMover());
    standing->AttachTo(rider);
    // Runs for at most two seconds until the plate is recognised as the platform. The assertion
    // after it separates a failure to land from a failure to be carried.
    for (int update = 0; update < 60 && standing->GetPlatform() != mPlate.Get(); ++update)
    {
        standing->Update(dt);
    }
    ASSERT_EQ(standing->GetPlatform(), mPlate.Get());
    // Taken after landing, so the settling does not count as movement by the plate.
    const Vector3 start = rider->GetPosition();

    Counted<ObjectOnSplineMover> carrier(new ObjectOnSplineMover());
    carrier->SetPath(mPath.Get());
    carrier->AttachToNode(mPlate.Get());
    // The plate is a collision instance and not an entity, so the mover has a node to move but no
    // entity to give a velocity to.
    EXPECT_EQ(carrier->GetNodeEntity(), nullptr);
    carrier->SetSpeed(1.0f);
    // The movers run in the manager's order: the carrier first, then the rider.
    for (int frame = 0; frame < 60; ++frame)
    {
        carrier->Update(dt);
        standing->Update(dt);
    }
    // 60 frames of 1/30 s at 1 m/s make 2.0 m. The rider's expected distance below is one frame
    // less, 2 - 0.033 = 1.967 m.
    EXPECT_NEAR(mPlate->GetLocalTransform().GetTranslation().x, 2.0f, 1e-4f);
    EXPECT_EQ(standing->GetPlatform(), mPlate.Get());
    // The rider trails the plate by the frame the carry takes to be seen.
    EXPECT_NEAR(rider->GetPosition().x - start.x, 2.0f - dt, 1e-3f);
    EXPECT_NEAR(rider->GetPosition().y, start.y, 1e-3f);
    EXPECT_NEAR(rider->GetPosition().z, start.z, 1e-3f);
}

} // namespace
