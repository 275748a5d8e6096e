/*
 * Drives an actor mover through known motion and checks what comes out: the actor's placement, the
 * rates worked out from a step, the push away from neighbours, the outcome of collision and the
 * checkpoint record. ScriptedMover supplies a fixed translation and turn, so Update runs its usual
 * path on chosen numbers. Other tests call Move, PushOut or ResolveMove directly and give the
 * step, mode and flags by hand. The fixture provides the entity manager and, once a test asks for
 * a wall, a collision world reached through the global context. The snap lift floor outlives a
 * single mover, so the fixture resets it before each test.
 */
#include "entity/movers/ActorMover.h"

#include "base/containers/Counted.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/sentry/SentryBotActorMover.h"
#include "tests/entity/ActorTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/RecordingActorStatistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Compares component by component, so a failure names the axis. A tolerance of 0 demands equal
// values, which the checkpoint test uses for numbers that must come back unchanged.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A turn about +Z alone, built from the half angle: a yaw of 1.0 gives z = sin 0.5 = 0.479 and w =
// cos 0.5 = 0.878. The angle is in radians and need not be wrapped first.
Quaternion YawRotation(float yaw)
{
    return Quaternion(0.0f, 0.0f, std::sin(yaw * 0.5f), std::cos(yaw * 0.5f));
}

// A stand-in for the flying sentry bot: the sentry-bot mover knows it by its class name.
class SentryBotActor : public Actor
{
    DROVMARK_DECLARE_CLASS(SentryBotActor)
};

DROVMARK_DEFINE_CLASS(SentryBotActor, Actor) {}

// An actor mover whose root motion the test gives.
class ScriptedMover : public ActorMover
{
public:
    // Hands out the same motion on each call and does not use it up, so two updates move the actor
    // twice. The translation is the whole step of one update, not a speed: the length of the
    // update does not scale it.
    void TakeMotion(Vector3& translation, Quaternion& rotation) override
    {
        translation = mTranslation;
        rotation = mTurn;
    }

    Vector3 mTranslation;
    Quaternion mTurn = Quaternion::Identity;
};

// Tests that never call AddWall run without a collision world of the fixture's own; the snap test
// without ground depends on that.
class ActorMoverTest : public ActorWorld
{
protected:
    ActorMoverTest()
    {
        // The manager comes from the test's database and is also entered in the game system, so
        // the tree a test rebuilds through mManager belongs to the same manager the game services
        // hand out.
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mServices.mGameSystem.mEntityManager = mManager;
        // Each test's first ground snap settles the lift floor, as the first one of a run does.
        ResetSnapLiftFloor();
    }

    Actor* PlaceActor(const char* name, const Vector3& at, float yaw = 0.0f)
    {
        Actor* actor = MakeActor(name);
        actor->SetPlacement(at, YawRotation(yaw));
        return actor;
    }

    // A box of the collision world, held until the test ends.
    void AddWall(const Box& box)
    {
        // The world is made on the first wall only, and the global context gets a plain pointer to
        // it while mWorld keeps it alive.
        if (mWorld == nullptr)
        {
            mWorld.Reset(new CollisionWorld());
            gGlobalContext.mCollisionInterface = mWorld.Get();
        }
        // There is room for one wall: a second call would replace both references, and the
        // destructor takes only the wall held last out of the world. Call it once per test.
        mWallResource.Reset(new CollisionResourceBox());
        mWallResource->SetLocalBounds(box);
        mWall.Reset(new CollisionInstance());
        mWall->SetResource(mWallResource.Get(), kAttributeReasonDefault);
        // With an identity transform the box given by the test is already in world coordinates.
        mWall->SetLocalTransform(Matrix4x4::Identity);
        mWall->SetChanged();
        mWorld->Add(mWall.Get());
    }

    // The wall has to leave the world while both still exist, and members are released only after
    // this body. Without a wall mWorld may be null too, so the check on mWall also guards the call
    // on mWorld.
    ~ActorMoverTest() override
    {
        if (mWall != nullptr)
        {
            mWorld->Remove(mWall.Get());
        }
    }

    EntityManager* mManager = nullptr;
    // Declared before the wall's resource and instance, so it is released after them.
    Counted<CollisionWorld> mWorld;
    Counted<CollisionResourceBox> mWallResource;
    Counted<CollisionInstance> mWall;
};

TEST_F(ActorMoverTest, TheTurnRateTakesTheShortWayRound)
{
    Actor* actor = PlaceActor("Turner", Vector3::Zero, 6.2f);
    Counted<ScriptedMover> mover(new ScriptedMover());
    mover->mMoveMode = ActorMover::kFreeOnGround;
    mover->AttachTo(actor);
    mover->mTranslation = Vector3(0.1f, 0.0f, 0.0f);
    mover->mTurn = YawRotation(0.1f - 6.2f + 6.2831855f);
    mover->Update(0.1f);
    EXPECT_NEAR(mover->mYawRate, 1.8318f, 1e-2f);
    // A step of 0.1 m in 0.1 s is 1 m/s along world X. Were the translation turned by the actor's
    // heading of 6.2, y would come out near -0.083 instead of 0.
    ExpectNear(mover->GetVelocity(), Vector3(1.0f, 0.0f, 0.0f));

    // A step too short to divide by gives no rates at all.
    mover->Update(0.0f);
    EXPECT_EQ(mover->mYawRate, 0.0f);
    EXPECT_EQ(mover->GetVelocity().LengthSquared(), 0.0f);
}

// The target equals the place the actor already has, so the false answer concerns the position
// only; the new heading is applied all the same.
TEST_F(ActorMoverTest, AMoverThatDidNotMovePlacesTheNewRotationAndAnswersFalse)
{
    Actor* actor = PlaceActor("Still", Vector3(1.0f, 2.0f, 3.0f));
    Counted<ScriptedMover> mover(new ScriptedMover());
    mover->AttachTo(actor);
    // A new mover starts with mMoved at 1. Clearing it first lets the last check show that a Move
    // without displacement does not set it again.
    mover->mMoved = 0;
    Vector3 target(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(mover->Move(target, YawRotation(1.0f), 0.1f));
    EXPECT_NEAR(actor->GetYaw(), 1.0f, 1e-5f);
    EXPECT_EQ(mover->mMoved, 0);
}

// Each step (3, 4, 0) is 5 m long, so two updates add up to 10 m. Starting at x = 100 shows that
// the statistic counts the step and not the distance from the origin.
TEST_F(ActorMoverTest, TheDistanceStatisticAddsTheLengthOfEachMove)
{
    Actor* actor = PlaceActor("Walker", Vector3(100.0f, 0.0f, 0.0f));
    RecordingActorStatistics statistics;
    actor->SetStatistics(&statistics);
    Counted<ScriptedMover> mover(new ScriptedMover());
    mover->mMoveMode = ActorMover::kFreeOnGround;
    mover->AttachTo(actor);
    mover->mTranslation = Vector3(3.0f, 4.0f, 0.0f);
    mover->Update(0.5f);
    mover->Update(0.5f);
    EXPECT_NEAR(statistics.mDistance, 10.0f, 1e-4f);
    ExpectNear(actor->GetPosition(), Vector3(106.0f, 8.0f, 0.0f));
    // The actor holds only a pointer to the local statistics object, which goes away at the end of
    // this body while the fixture still has the actor. The pointer is taken back before that.
    actor->SetStatistics(nullptr);
}

TEST_F(ActorMoverTest, PushOutSeparatesActorsByPriorityAndDistance)
{
    struct Case
    {
        const char* name;
        int32_t moverPriority;
        int32_t otherPriority;
        int32_t mode;
        Vector3 other;
        // The x of the corrected step, measured from the mover's start and not from the world
        // origin.
        float expectedX;
    };
    const Case cases[] = {
        {"equal priorities end 1.0 apart", 1, 1, ActorMover::kSlide, Vector3(1.0f, 0.0f, 0.0f), 2.0f},
        {"a lower priority does not push", 2, 1, ActorMover::kSlide, Vector3(1.0f, 0.0f, 0.0f), 1.3f},
        {"centres closer than 0.1 stay", 1, 1, ActorMover::kSlide, Vector3(1.25f, 0.0f, 0.0f), 1.3f},
        {"a remote player is never pushed", 1, 1, ActorMover::kFreeOnGround, Vector3(1.0f, 0.0f, 0.0f), 1.3f},
        {"priority 0 is never pushed", 0, 1, ActorMover::kSlide, Vector3(1.0f, 0.0f, 0.0f), 1.3f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case in its own place, far from the others.
        const Vector3 origin(0.0f, 100.0f * static_cast<float>(index++), 0.0f);
        Actor* actor = PlaceActor("Mover", origin);
        Actor* other = PlaceActor("Other", origin + c.other);
        actor->SetFlags(actor->GetFlags() | kEntityActor);
        other->SetFlags(other->GetFlags() | kEntityActor);
        actor->SetCollisionRadius(0.5f);
        other->SetCollisionRadius(0.5f);
        actor->SetPushPriority(c.moverPriority);
        other->SetPushPriority(c.otherPriority);
        // Done once both actors are placed and flagged, so that the tree is built from their final
        // state and the push-out can find the neighbour.
        mManager->RebuildTree();
        Vector3 delta(1.3f, 0.0f, 0.0f);
        PushOut(actor, delta, c.moverPriority, c.mode);
        EXPECT_NEAR(delta.x, c.expectedX, 1e-4f);
        EXPECT_NEAR(delta.y, 0.0f, 1e-4f);
    }
}

// Push-outs one after another share the neighbour list: each sees only the neighbours its own query finds.
TEST_F(ActorMoverTest, APushOutNoLongerSeesANeighbourThatDiedSinceTheLastOne)
{
    Actor* actor = PlaceActor("Mover", Vector3(0.0f, 300.0f, 0.0f));
    Actor* other = PlaceActor("Other", Vector3(1.0f, 300.0f, 0.0f));
    for (Actor* a : {actor, other})
    {
        a->SetFlags(a->GetFlags() | kEntityActor);
        a->SetCollisionRadius(0.5f);
        a->SetPushPriority(1);
    }
    mManager->RebuildTree();
    Vector3 delta(1.3f, 0.0f, 0.0f);
    PushOut(actor, delta, 1, ActorMover::kSlide);
    EXPECT_NEAR(delta.x, 2.0f, 1e-4f);
    // The test does not rebuild the tree after the kill, yet the next push must act as if no
    // neighbour were there.
    other->Kill();
    // PushOut writes its result into the step, so the asked 1.3 has to be set again before the
    // second call.
    delta = Vector3(1.3f, 0.0f, 0.0f);
    PushOut(actor, delta, 1, ActorMover::kSlide);
    EXPECT_NEAR(delta.x, 1.3f, 1e-4f);
}

// In this mode the 3 m drop is granted whole and grounded still turns from false to true: the
// answer comes from the mode and not from ground found below.
TEST_F(ActorMoverTest, ARemotePlayersActorMovesFreelyAndIsAlwaysGrounded)
{
    Actor* actor = PlaceActor("Remote", Vector3::Zero);
    Array<CoreObject*> contacts;
    bool grounded = false;
    Vector3 made = ResolveMove(actor, Vector3(0.0f, 0.0f, -3.0f), ActorMover::kFreeOnGround, contacts, 0.1f, 45.0f,
                               true, false, grounded);
    EXPECT_TRUE(grounded);
    ExpectNear(made, Vector3(0.0f, 0.0f, -3.0f));
}

TEST_F(ActorMoverTest, SnapToGroundWithoutGroundKeepsTheHeight)
{
    // No collision world holds any ground here: the actor keeps its height and still counts as grounded.
    Actor* actor = PlaceActor("Soldier", Vector3(0.0f, 0.0f, 5.0f));
    Array<CoreObject*> contacts;
    bool grounded = false;
    Vector3 made = ResolveMove(actor, Vector3(1.0f, 0.0f, -0.5f), ActorMover::kSnapToGround, contacts, 0.1f, 45.0f,
                               true, false, grounded);
    EXPECT_TRUE(grounded);
    // The x step is kept whole while the asked drop of 0.5 m is discarded, so z is 0 and not -0.5.
    ExpectNear(made, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(contacts.GetCount(), 0);
}

// Slope, mode, yaw, yaw rate, vertical speed and fall distance take 4 bytes each, position and
// velocity 12 each and the rotation 16, which makes 64. The moved flag, the waypoint and the
// gravity flag share the remaining 4. A new field changes this size and the byte offsets used in
// the humanoid mover's tests.
TEST_F(ActorMoverTest, TheCheckpointRecordIsSixtyEightBytesAndATruncatedOneChangesNothing)
{
    Counted<ActorMover> saved(new ActorMover());
    // The moved and gravity flags get opposite values, so a load that swapped them would fail the
    // checks below.
    saved->mMoved = 0;
    saved->mNavWaypoint = 12;
    saved->mGravity = 1;
    saved->mMaxSlope = 30.0f;
    saved->mMoveMode = ActorMover::kSlide;
    saved->mPosition = Vector3(1.0f, 2.0f, 3.0f);
    saved->mRotation = YawRotation(0.5f);
    saved->mYaw = 0.5f;
    saved->mVelocity = Vector3(4.0f, 5.0f, 6.0f);
    saved->mYawRate = 0.25f;
    saved->mVerticalSpeed = -0.1f;
    saved->mFallDistance = -2.0f;
    CheckpointStream stream;
    saved->SaveState(stream);
    ASSERT_EQ(stream.GetSize(), 68);

    Counted<ActorMover> loaded(new ActorMover());
    loaded->LoadState(stream);
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(loaded->mMoved, 0);
    EXPECT_EQ(loaded->mNavWaypoint, 12);
    EXPECT_EQ(loaded->mGravity, 1);
    EXPECT_EQ(loaded->mMaxSlope, 30.0f);
    EXPECT_EQ(loaded->mMoveMode, ActorMover::kSlide);
    ExpectNear(loaded->mPosition, saved->mPosition, 0.0f);
    EXPECT_EQ(loaded->mRotation, saved->mRotation);
    EXPECT_EQ(loaded->mYaw, 0.5f);
    ExpectNear(loaded->mVelocity, saved->mVelocity, 0.0f);
    EXPECT_EQ(loaded->mYawRate, 0.25f);
    EXPECT_EQ(loaded->mVerticalSpeed, -0.1f);
    EXPECT_EQ(loaded->mFallDistance, -2.0f);

    CheckpointStream truncated;
    // One byte short cuts only the fall distance, the last value of the record. All values before
    // it can still be read, so the default mode and moved flag checked below prove that nothing is
    // stored until the whole record has arrived.
    truncated.WriteBytes(stream.GetBytes(), 67);
    Counted<ActorMover> untouched(new ActorMover());
    untouched->LoadState(truncated);
    EXPECT_TRUE(truncated.HasReadFailed());
    EXPECT_EQ(untouched->mMoveMode, ActorMover::kSnapToGround);
    EXPECT_EQ(untouched->mFallDistance, 0.0f);
    EXPECT_EQ(untouched->mMoved, 1);
}

// The floor is shared state that the first snap after a reset fixes. If that snap has the high
// step, later ones without it still reach the ledge; if it has not, even a later high step stays
// below.
TEST_F(ActorMoverTest, TheFirstSnapOfTheRunSettlesTheLiftFloorForEveryLaterOne)
{
    // A ledge 0.1 m high under the end of a tiny step: only a probe lifted by the high step's 0.2 m finds its top.
    Held<CollisionWorld> world(new CollisionWorld());
    // The context is copied before the local world goes in and assigned back at the end, after the
    // instance has left that world. The checks between are EXPECTs, which do not leave the body;
    // an ASSERT that failed here would skip the restoring.
    GlobalContext saved(gGlobalContext);
    gGlobalContext.mCollisionInterface = world.Get();
    Held<CollisionResourceBox> ledge(new CollisionResourceBox());
    ledge->SetLocalBounds(Box(Vector3(0.0005f, -1.0f, -1.0f), Vector3(2.0f, 1.0f, 0.1f)));
    Held<CollisionInstance> instance(new CollisionInstance());
    instance->SetResource(ledge.Get(), kAttributeReasonDefault);
    instance->SetLocalTransform(Matrix4x4::Identity);
    instance->SetChanged();
    world->Add(instance.Get());

    Actor* actor = PlaceActor("Soldier", Vector3::Zero);
    // The ledge begins at x = 0.0005, so a step to 0.001 just passes its edge.
    const Vector3 step(0.001f, 0.0f, 0.0f);
    struct Case
    {
        // The first and third snaps use this value and the second its opposite, so each run mixes
        // both kinds of step.
        bool mFirstHighStep;
        bool mOnTheLedge; // every snap of the run, whatever its own step
    };
    for (const Case& c : {Case{false, false}, Case{true, true}})
    {
        SCOPED_TRACE(c.mFirstHighStep);
        ResetSnapLiftFloor();
        for (bool highStep : {c.mFirstHighStep, !c.mFirstHighStep, c.mFirstHighStep})
        {
            SCOPED_TRACE(highStep);
            Array<CoreObject*> contacts;
            bool grounded = false;
            Vector3 made =
                ResolveMove(actor, step, ActorMover::kSnapToGround, contacts, 0.1f, 45.0f, true, highStep, grounded);
            EXPECT_TRUE(grounded);
            if (c.mOnTheLedge)
            {
                // The ledge's top at 0.1 m plus the 0.01 m the actor is kept above it.
                EXPECT_NEAR(made.z, 0.11f, 1e-4f);
            }
            else
            {
                EXPECT_LT(made.z, 0.05f);
            }
        }
    }
    world->Remove(instance.Get());
    gGlobalContext.Assign(saved);
}

} // namespace

// The bounds reach 0.5 m ahead of the bot and the wall's face is at x = 2, so the box touches at
// 1.5 and the move ends 0.001 m before that, at 1.499. Only the part of the step going into the
// wall is lost: the sideways metre in the last row is made in full.
TEST_F(ActorMoverTest, FreeFlightSweepsTheBoundsAndStopsShortOfAWall)
{
    AddWall(Box(Vector3(2.0f, -5.0f, -5.0f), Vector3(3.0f, 5.0f, 5.0f)));
    Actor* bot = PlaceActor("Bot", Vector3::Zero);
    *bot->GetLocalBounds() = Box(Vector3(-0.5f, -0.5f, 0.5f), Vector3(0.5f, 0.5f, 1.5f));
    // The bounds were written straight through the pointer, so the bot is placed again before any
    // sweep relies on them.
    bot->SetPlacement(Vector3::Zero, Quaternion::Identity);
    struct Case
    {
        const char* mName;
        Vector3 mDelta;
        Vector3 mExpected;
    };
    const Case cases[] = {
        {"into the wall", Vector3(3.0f, 0.0f, 0.0f), Vector3(1.499f, 0.0f, 0.0f)},
        {"short of it", Vector3(1.0f, 0.0f, -0.25f), Vector3(1.0f, 0.0f, -0.25f)},
        {"along it, sliding", Vector3(3.0f, 1.0f, 0.0f), Vector3(1.499f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Array<CoreObject*> contacts;
        // Starts as true so that the check below shows the flight clearing it.
        bool grounded = true;
        Vector3 made = ResolveMove(bot, c.mDelta, ActorMover::kFreeInAir, contacts, 0.1f, 45.0f, true, false, grounded);
        EXPECT_FALSE(grounded);
        ExpectNear(made, c.mExpected, 2e-3f);
    }
}

// Empty bounds leave nothing to sweep: the step to x = 4 passes right through the wall between 2
// and 3 and is granted whole.
TEST_F(ActorMoverTest, FreeFlightWithoutBoundsGoesWhereItIsAsked)
{
    AddWall(Box(Vector3(2.0f, -5.0f, -5.0f), Vector3(3.0f, 5.0f, 5.0f)));
    Actor* bot = PlaceActor("Bot", Vector3::Zero);
    *bot->GetLocalBounds() = Box::Empty;
    bot->SetPlacement(Vector3::Zero, Quaternion::Identity);
    Array<CoreObject*> contacts;
    bool grounded = true;
    Vector3 made = ResolveMove(bot, Vector3(4.0f, 0.0f, 0.0f), ActorMover::kFreeInAir, contacts, 0.1f, 45.0f, true,
                               false, grounded);
    EXPECT_FALSE(grounded);
    ExpectNear(made, Vector3(4.0f, 0.0f, 0.0f));
}

// A refused attach leaves the mover without an actor and in its default mode; only a bot switches
// it to free flight.
TEST_F(ActorMoverTest, TheSentryBotMoverTakesOnlyASentryBotAndFliesIt)
{
    Counted<SentryBotActorMover> mover(new SentryBotActorMover());
    Actor* soldier = PlaceActor("Soldier", Vector3::Zero);
    mover->AttachTo(soldier);
    EXPECT_EQ(mover->GetActor(), nullptr);
    EXPECT_EQ(mover->mMoveMode, ActorMover::kSnapToGround);

    AddToDatabaseInitCallback callback(mDatabase);
    auto* bot = RttiCast<SentryBotActor>(ClassRegistry::CreateObject(&SentryBotActor::StaticClassDescriptor, callback));
    ASSERT_NE(bot, nullptr);
    bot->SetPlacement(Vector3(0.0f, 0.0f, 4.0f), Quaternion::Identity);
    // The wall is there to bring a collision world into being. At x = 20 it is far beyond the 1 m
    // step and cannot shorten it.
    AddWall(Box(Vector3(20.0f, -5.0f, -5.0f), Vector3(21.0f, 5.0f, 5.0f)));
    mover->AttachTo(bot);
    EXPECT_EQ(mover->GetActor(), bot);
    EXPECT_EQ(mover->mMoveMode, ActorMover::kFreeInAir);
    // In the air nothing holds it up or lands it: the move keeps the height asked and the fall is counted.
    mover->mGravity = 1;
    Vector3 target(1.0f, 0.0f, 3.0f);
    EXPECT_TRUE(mover->Move(target, Quaternion::Identity, 0.1f));
    ExpectNear(bot->GetPosition(), Vector3(1.0f, 0.0f, 3.0f));
    // The bot went from z = 4 to 3, so the counted fall is -1. On the ground a landing would have
    // set it back to 0.
    EXPECT_NEAR(mover->mFallDistance, -1.0f, 1e-5f);

    // Attached to another actor afterwards, it lets the bot go.
    mover->AttachTo(soldier);
    EXPECT_EQ(mover->GetActor(), nullptr);
}
