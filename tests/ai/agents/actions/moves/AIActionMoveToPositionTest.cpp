// Moving to the move target: planning and the corridor's end, replanning, pacing, the arrival posture and the stop on
// contact, on the L-shaped corridor (cells 2 m apart from (2, 2) north to (2, 8), then east to (10, 8)) and on a
// line of 1 m cells.

#include "ai/agents/actions/moves/AIActionMoveToPosition.h"
#include "ai/agents/AICommand.h"
#include "ai/agents/goals/AIGoalMoveToPosition.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/navigation/AIPath.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"
#include "tests/ai/agents/actions/moves/MoveTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using move_test::World;

// One open row of eight cells between walls. With 1 m cells a column's number is its x, so the
// waypoints run from (1, 1) to (8, 1) and a path along them has one way to go.
const char* const kLine = "name Line\ncell 1\nradius 0.5\nmap\n##########\n#........#\n##########\nend\n";

TEST(AIActionMoveToPositionPlan, InitEndsThereOrPlansACorridorEndingAtTheTarget)
{
    struct Case
    {
        const char* name;
        Vector3 target;
        // These two coordinates pick the waypoint the search aims for; the target is the exact
        // point to stand on, which may lie off that waypoint.
        float wx;
        float wy;
        int32_t posture;
        // 1 means the step ended inside Init, 0 that it planned a path and is running.
        int32_t result;
        // Corridor points beyond the waypoint count (-1: the goal waypoint gave way to the target).
        int32_t extraPoints;
        bool endsAtTarget;
    };
    // The first two rows end at once: 0.1 m off still counts as there, and the posture already
    // fits. Crouching wanted of a standing body is enough to start the step on the same spot. Near
    // the last waypoint the target takes that waypoint's place in the path, as at 0.3 m, where one
    // waypoint gives one point; at 0.8 m it is added behind it, giving two points.
    const Case cases[] = {
        {"already there", Vector3(2.0f, 2.0f, 0.0f), 2.0f, 2.0f, AIPosture::kAny, 1, 0, false},
        {"there in the posture wanted", Vector3(2.1f, 2.0f, 0.0f), 2.0f, 2.0f, AIPosture::kStanding, 1, 0, false},
        {"there but standing where crouching is wanted", Vector3(2.0f, 2.0f, 0.0f), 2.0f, 2.0f, AIPosture::kCrouched, 0,
         0, false},
        {"one waypoint, the target 0.3 from it", Vector3(2.3f, 2.0f, 0.0f), 2.0f, 2.0f, AIPosture::kCrouched, 0, 0,
         true},
        {"one waypoint, the target 0.8 from it", Vector3(2.8f, 2.0f, 0.0f), 2.0f, 2.0f, AIPosture::kAny, 0, 1, true},
        {"a target inside the last waypoint's disc", Vector3(10.4f, 8.3f, 0.0f), 10.0f, 8.0f, AIPosture::kAny, 0, 0,
         true},
        {"a target outside the corridor", Vector3(10.4f, 9.5f, 0.0f), 10.0f, 8.0f, AIPosture::kAny, 0, 1, true},
        {"a target on its waypoint", Vector3(10.0f, 8.0f, 0.0f), 10.0f, 8.0f, AIPosture::kAny, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        world.body->mPosition = Vector3(2.0f, 2.0f, 0.0f);
        world.Target(c.target, c.wx, c.wy, AIPosture::Get(c.posture));
        AIActionMoveToPosition action;
        ASSERT_EQ(action.Init(*world.individual, 0.0f), c.result);
        const AIPath& path = world.Move().mPath;
        if (c.result == 1)
        {
            EXPECT_EQ(action.GetWaypoints().GetCount(), 0) << "no search";
            EXPECT_EQ(path.GetCount(), 0);
            continue;
        }
        const int32_t waypoints = action.GetWaypoints().GetCount();
        ASSERT_GE(waypoints, 1);
        // The waypoint list ends at the goal waypoint in each planned row, even where the corridor
        // ends at the target, because only the corridor is adjusted for the exact point.
        EXPECT_EQ(action.GetWaypoints()[waypoints - 1].mWaypoint, world.level.WaypointAt(c.wx, c.wy));
        EXPECT_EQ(path.GetCount(), waypoints + c.extraPoints);
        const Vector3 last = path.GetLastPoint().mPosition;
        const Vector3 expected = c.endsAtTarget ? c.target : world.WaypointPosition(world.level.WaypointAt(c.wx, c.wy));
        EXPECT_NEAR(last.x, expected.x, 1e-5f);
        EXPECT_NEAR(last.y, expected.y, 1e-5f);
    }
}

TEST(AIActionMoveToPositionPlan, NoWaypointOrNoNavigationFails)
{
    World world;
    world.body->mPosition = Vector3(2.0f, 2.0f, 0.0f);
    // The point itself is one the corridor reaches; only the waypoint is withheld, so the failure,
    // answered as 2, comes from having no goal to search for.
    world.individual->SetMovePosition(Vector3(10.0f, 8.0f, 0.0f), AIIndividual::kNoWaypoint, AIPosture::Any());
    AIActionMoveToPosition action;
    EXPECT_EQ(action.Init(*world.individual, 0.0f), 2);
}

TEST(AIActionMoveToPositionReplan, AClaimOnTheNextTwoEntriesReplans)
{
    struct Case
    {
        const char* name;
        // The path entry another soldier claims (-1: none), counted from the nearest.
        int32_t claimed;
        bool byItself;
        bool replan;
    };
    // Entries 0 and 1 count, while a claim on entry 2 is still too far ahead to cause a new
    // search. A claim in the walker's own name is no obstacle.
    const Case cases[] = {
        {"nothing claimed", -1, false, false},
        {"the nearest entry", 0, false, true},
        {"the next entry", 1, false, true},
        {"the entry after the next", 2, false, false},
        {"the next entry, by the walker itself", 1, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world("", kLine);
        world.body->mPosition = Vector3(1.0f, 1.0f, 0.0f);
        world.Target(Vector3(8.0f, 1.0f, 0.0f), 8.0f, 1.0f, AIPosture::Any());
        AIActionMoveToPosition action;
        ASSERT_EQ(action.Init(*world.individual, 0.0f), 0);
        ASSERT_GE(action.GetWaypoints().GetCount(), 5);
        EXPECT_FALSE(action.NeedsReplan(*world.individual)) << "as planned";
        AIWaypointClaims& claims = *world.level.Terrain().GetClaims();
        // Claims the walker may hold from setting the target and planning are dropped first, so
        // the row's own claim is the one that decides the answer.
        claims.RemoveClaim(world.individual->GetObjectRef());
        Counted<AIKinematicBody> other(new AIKinematicBody());
        if (c.claimed >= 0)
        {
            const AIObjectRef claimer = c.byItself ? world.individual->GetObjectRef() : other->GetObjectRef();
            ASSERT_TRUE(claims.ClaimWaypoint(claimer, action.GetWaypoints()[c.claimed].mWaypoint, 0.0f));
        }
        EXPECT_EQ(action.NeedsReplan(*world.individual), c.replan);
    }
}

TEST(AIActionMoveToPositionUpdate, AnOrderedArrivalTimePacesTheWalk)
{
    struct Case
    {
        const char* name;
        int32_t type;
        float arrival;
        bool moveGoal;
        // Expected: the pace as a share of the remaining length, or a fixed cap.
        float perMetre;
        // Used when the share is 0: -1 stands for no cap, and 1000 is far above walking speed, so
        // it holds nothing back.
        float cap;
    };
    // Pacing needs both a move-to or move-up order and the matching goal as the current one; the
    // last two rows each take one of these away and get no cap, although their arrival time is 0.
    // With 2 s to go the cap is length divided by time, so 14 m of path left would give 7 m/s.
    const Case cases[] = {
        {"move-to arriving at once", AICommand::kMoveTo, 0.0f, true, 0.0f, 1000.0f},
        {"move-up arriving at once", AICommand::kMoveUp, 0.0f, true, 0.0f, 1000.0f},
        {"move-to in 2 s", AICommand::kMoveTo, 2.0f, true, 0.5f, 0.0f},
        {"no arrival time", AICommand::kMoveTo, -1.0f, true, 0.0f, -1.0f},
        {"another order", AICommand::kPatrol, 0.0f, true, 0.0f, -1.0f},
        {"another goal", AICommand::kMoveTo, 0.0f, false, 0.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        world.body->mPosition = Vector3(2.0f, 2.0f, 0.0f);
        world.Target(Vector3(10.0f, 8.0f, 0.0f), 10.0f, 8.0f, AIPosture::Any());
        AICommand order;
        order.mType = c.type;
        order.mValue3 = c.arrival;
        world.individual->QueueCommand(order);
        if (c.moveGoal)
        {
            world.individual->MakeCurrent(new AIGoalMoveToPosition());
        }
        AIActionMoveToPosition action;
        ASSERT_EQ(action.Init(*world.individual, 0.0f), 0);
        // Measured before the step, because the step moves the body and the cap is worked out from
        // the length that was left when it began.
        const float remaining = AIPathCursor(&world.Move().mPath, world.body->mPosition).GetRemainingLength();
        ASSERT_EQ(world.Step(action), 0);
        const float expected = c.perMetre > 0.0f ? remaining * c.perMetre : c.cap;
        EXPECT_NEAR(world.Move().mSpeedCap, expected, 1e-4f);
        EXPECT_EQ(world.Move().mSpeedFactor, 1.0f);
        EXPECT_EQ(world.Slot(3), &world.Move());
    }
}

TEST(AIActionMoveToPositionUpdate, TheLastMetreIsWalkedInTheDestinationPosture)
{
    World world;
    world.body->mPosition = Vector3(2.0f, 2.0f, 0.0f);
    world.Target(Vector3(10.0f, 8.0f, 0.0f), 10.0f, 8.0f, AIPosture::Get(AIPosture::kCrouched));
    AIActionMoveToPosition action;
    ASSERT_EQ(action.Init(*world.individual, 0.0f), 0);
    // The large value stands for the length before the first step: a posture asked for on that
    // step passes the check on the previous length but fails the one on the remaining length.
    float previous = 1000.0f;
    bool asked = false;
    int32_t result = 0;
    for (int32_t i = 0; i < 200 && result == 0; ++i)
    {
        const float remaining = AIPathCursor(&world.Move().mPath, world.body->mPosition).GetRemainingLength();
        result = world.Step(action);
        const AIBodyGoal* slot4 = world.Slot(4);
        // Slot 4 takes the posture goal. The two checks pin its first appearance between two
        // steps: with 1.1 m left it must still be empty, with 0.9 m left it must be filled. The
        // latch keeps later steps, where the previous length is already below 1 m, from failing
        // the second check.
        if (!asked && slot4 != nullptr)
        {
            asked = true;
            EXPECT_LT(remaining, 1.0f) << "asked for too early";
            EXPECT_GE(previous, 1.0f) << "asked for too late";
        }
        previous = remaining;
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(world.body->GetPosture().mId, AIPosture::kCrouched);
    EXPECT_TRUE(world.body->IsAtPosition(Vector3(10.0f, 8.0f, 0.0f)));
    action.OnFinish(*world.individual, world.time);
    for (int32_t slot = 3; slot <= 6; ++slot)
    {
        EXPECT_EQ(world.Slot(slot), nullptr) << slot;
    }
}

TEST(AIActionMoveToPositionUpdate, AbortingReleasesTheClaimsAndTheSlots)
{
    World world;
    world.body->mPosition = Vector3(2.0f, 2.0f, 0.0f);
    world.Target(Vector3(10.0f, 8.0f, 0.0f), 10.0f, 8.0f, AIPosture::Any());
    AIActionMoveToPosition action;
    ASSERT_EQ(action.Init(*world.individual, 0.0f), 0);
    ASSERT_EQ(world.Step(action), 0);
    AIWaypointClaims& claims = *world.level.Terrain().GetClaims();
    // Without a claim held at this point, finding none after the abort would prove nothing.
    ASSERT_NE(claims.FindClaim(world.individual->GetObjectRef()), nullptr);
    action.OnAbort(*world.individual, world.time);
    EXPECT_EQ(claims.FindClaim(world.individual->GetObjectRef()), nullptr);
    for (int32_t slot = 3; slot <= 6; ++slot)
    {
        EXPECT_EQ(world.Slot(slot), nullptr) << slot;
    }
}

TEST(AIActionMoveToPositionPosture, TheContextAndTheThreatsChooseThePostureOnTheWay)
{
    struct Case
    {
        const char* name;
        int32_t setting;
        bool postures;
        // A confirmed threat whose object has no waypoint, at this distance (0: none).
        float threatDistance;
        int32_t expected;
    };
    // The two common-sense rows with a threat sit half a metre either side of the 20 m limit. The
    // last row asks for stealth, yet the answer is the any posture, because a body without
    // postures has no crouch to offer.
    const Case cases[] = {
        {"fast", AIContextResource::kPostureFast, true, 0.0f, AIPosture::kStanding},
        {"stealth", AIContextResource::kPostureStealth, true, 0.0f, AIPosture::kCrouched},
        {"any other setting", 7, true, 0.0f, AIPosture::kStanding},
        {"common sense without threats", AIContextResource::kPostureCommonSense, true, 0.0f, AIPosture::kStanding},
        {"common sense, a threat within 20 m", AIContextResource::kPostureCommonSense, true, 19.5f,
         AIPosture::kCrouched},
        {"common sense, a threat beyond 20 m", AIContextResource::kPostureCommonSense, true, 20.5f,
         AIPosture::kStanding},
        {"a body without postures", AIContextResource::kPostureStealth, false, 0.0f, AIPosture::kAny},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        world.body->mPosition = Vector3(2.0f, 2.0f, 0.0f);
        world.body->mHasPostures = c.postures;
        auto* context = new AIContextResource();
        context->mPosture = c.setting;
        world.UseContext(context);
        action_test::Thing enemy;
        enemy.mPosition = Vector3(2.0f + c.threatDistance, 2.0f, 0.0f);
        if (c.threatDistance > 0.0f)
        {
            AIThreat* threat = world.individual->GetThreats().AddThreat(action_test::Things::Ref(enemy));
            threat->mConfirmation = 1.0f;
            threat->mEstimatedPosition = enemy.mPosition;
        }
        AIActionMoveToPosition action;
        EXPECT_EQ(action.ChooseMovePosture(*world.individual).mId, c.expected);
    }
}

// A kinematic body with a rifle whose aim the test points.
class ArmedBody : public AIKinematicBody, public AIBodyWeaponFacet
{
public:
    AIBodyInterface* GetBody() const override { return const_cast<ArmedBody*>(this); }
    AIBodyWeaponFacet* GetWeaponFacet() override { return this; }
    const AIBodyWeaponFacet* GetWeaponFacet() const override { return this; }
    int32_t GetWeaponCount() const override { return 1; }
    AIWeaponInterface* GetWeapon(int32_t index) const override { return index == 0 ? GetCurrentWeapon() : nullptr; }
    AIWeaponInterface* GetCurrentWeapon() const override { return const_cast<action_test::Weapon*>(&mRifle); }
    float GetMaxAimHeadingSpeed() const override { return 1.0f; }
    float GetMaxAimPitchSpeed() const override { return 1.0f; }
    float GetMinAimSpeed() const override { return 0.0f; }
    // Updates and resets leave the aim alone, so it changes only when the test calls AimAt, and
    // the soldier cannot drift onto the target by itself.
    void SetAimProfile(AIAimProfile*) override {}
    void UpdateAim(float, Vector3&, const Vector3&) override {}
    // The one aim callback that leaves a trace: the fire test reads the count to see that a
    // finished burst was reported to the body.
    void NoteShot() override { ++mNotedShots; }
    void RerollAimError() override {}
    void ResetAim() override {}
    float GetAimHeading() const override { return mAimHeading; }
    float GetAimHeadingOffset() const override { return mAimHeading; }
    float GetAbsoluteAimPitch() const override { return mAimPitch; }
    float GetAimPitch() const override { return mAimPitch; }
    bool IsInAimRange(float, float) const override { return true; }
    void GetAimRanges(FloatRange&, FloatRange&) const override {}

    // Points the aim at the point from the rifle's muzzle.
    void AimAt(const Vector3& point)
    {
        float heading = 0.0f;
        float pitch = 0.0f;
        (void)mRifle.ComputeAim(point, heading, pitch);
        // The aim jumps there at once, ignoring the speed limits above. It stays fixed while the
        // body walks, so it has to be pointed again before each step that should be on target.
        mAimHeading = heading;
        mAimPitch = pitch;
    }

    action_test::Weapon mRifle{"rifle"};
    float mAimHeading = 3.0f;
    float mAimPitch = 0.0f;
    int32_t mNotedShots = 0;
};

// A soldier walking the corridor north with a seen, confirmed threat ahead: it aims, fires once on target, ends the
// burst when the weapon reports it, and tries the next aim point when the line is blocked.
TEST(AIActionMoveToPositionFire, AimsFiresAndEndsTheBurstWhileMoving)
{
    World world;
    Counted<ArmedBody> armed(new ArmedBody());
    armed->mPosition = Vector3(2.0f, 2.0f, 0.0f);
    armed->mRifle.mRay.mOrigin = Vector3(2.0f, 2.0f, 1.5f);
    // The armed body has to be made known to the body goals, the individual and the threat
    // knowledge; they would otherwise go on working with the body World gave them.
    armed->Bind(&world.individual->GetBody());
    world.individual->Attach(armed.Get(), armed->GetObjectRef(), true);
    world.individual->GetThreats().Init(nullptr, armed->GetObjectRef(), nullptr);
    world.individual->GetBody().SetBody(armed.Get());
    action_test::Thing enemy;
    enemy.mPosition = Vector3(2.0f, 8.0f, 0.0f);
    enemy.mAimPoints = {Vector3(2.0f, 8.0f, 1.5f), Vector3(2.0f, 8.0f, 1.0f)};
    AIThreat* threat = world.individual->GetThreats().AddThreat(action_test::Things::Ref(enemy));
    threat->mConfirmation = 1.0f;
    threat->mSightLevel = 1.0f;
    threat->mEstimatedPosition = enemy.mPosition;
    threat->mLastSeenPosition = enemy.mPosition;
    world.Target(Vector3(10.0f, 8.0f, 0.0f), 10.0f, 8.0f, AIPosture::Any());
    AIActionMoveToPosition action;
    ASSERT_EQ(action.Init(*world.individual, 0.0f), 0);
    EXPECT_EQ(action.mAimTime, -1.0f) << "no preference for the rifle";

    ASSERT_EQ(world.Step(action), 0);
    auto* aim = world.individual->GetBody().FindGoal<AIBodyGoalAimAt>();
    EXPECT_EQ(world.Slot(6), aim);
    EXPECT_EQ(world.Slot(5), nullptr) << "off target: no burst yet";
    EXPECT_FALSE(action.mFiring);

    // The last step moved the body, so the muzzle is carried along before the aim is taken from
    // it; the other way round, the angles would belong to the old place. The same pair of lines
    // precedes each later step that must be on target.
    armed->mRifle.mRay.mOrigin = armed->mPosition + Vector3(0.0f, 0.0f, 1.5f);
    armed->AimAt(enemy.mAimPoints[0]);
    ASSERT_EQ(world.Step(action), 0);
    EXPECT_TRUE(action.mFiring);
    EXPECT_EQ(world.Slot(5), world.individual->GetBody().FindGoal<AIBodyGoalAttack>());

    // Raising the weapon's burst count plays the part of a burst that has run out. The aim is kept
    // on target, so the drop of mFiring comes from the count and not from a lost aim.
    ++armed->mRifle.mBursts;
    armed->mRifle.mRay.mOrigin = armed->mPosition + Vector3(0.0f, 0.0f, 1.5f);
    armed->AimAt(enemy.mAimPoints[0]);
    ASSERT_EQ(world.Step(action), 0);
    EXPECT_FALSE(action.mFiring) << "the burst is over";
    EXPECT_EQ(armed->mNotedShots, 1);
    EXPECT_EQ(action.mAimTimer, 0.0f);

    // The aim is put on the first point again, so that it is this point's line that is blocked
    // when the step moves on to index 1, the point at 1 m height.
    armed->mRifle.mBlocked = true;
    armed->mRifle.mRay.mOrigin = armed->mPosition + Vector3(0.0f, 0.0f, 1.5f);
    armed->AimAt(enemy.mAimPoints[0]);
    ASSERT_EQ(world.Step(action), 0);
    EXPECT_FALSE(action.mFiring);
    EXPECT_EQ(action.mAimPointIndex, 1) << "a blocked line tries the next aim point";

    // Both reasons to aim are taken away together: the threat is out of sight, and was last seen
    // some 700 m off.
    threat->mSightLevel = 0.0f;
    threat->mLastSeenPosition = Vector3(500.0f, 500.0f, 0.0f);
    ASSERT_EQ(world.Step(action), 0);
    // A threat neither seen nor in range is not aimed at: the soldier looks 4 m ahead along the corridor, half a metre
    // below its eyes (a body without a head lets the look goal go at once).
    EXPECT_NE(world.Slot(6), aim);
    const auto* look = world.individual->GetBody().FindGoal<AIBodyGoalLookAt>();
    EXPECT_NEAR(look->mTargetPosition.z, armed->mHeight - 0.1f - 0.5f, 1e-5f);
    EXPECT_GT(look->mTargetPosition.y, armed->mPosition.y + 1.0f);
}

// The threat the soldier moves to: out of sight as the move starts (unless the row says otherwise), in sight from the
// first update on. The level is already 10 s old.
TEST(AIActionMoveToContact, TheStopDelayRunsFromTheStartOfTheStepAndFollowsTheNewPath)
{
    struct Case
    {
        const char* name;
        Vector3 target;
        float wx;
        float wy;
        bool seenAtStart;
        Vector3 threatAt;
        // The first update, counted in seconds from Init, that makes contact; -1 for none within 1.2 s.
        float contactAfter;
    };
    // Updates come every 0.1 s from 0.05 on, so the expected time is the first one past the delay:
    // 0.25 is short of 0.3 and 0.35 is past it; likewise 0.65 and 0.75 for 0.7. The first path is
    // 1.5 m long, the others 14 m by way of the corner. In the last row the threat is about 48 m
    // away.
    const Case cases[] = {
        {"a path under 2 m waits 0.3 s", Vector3(2.0f, 3.5f, 0.0f), 2.0f, 4.0f, false, Vector3(2.0f, 8.0f, 0.0f),
         0.35f},
        {"a longer path waits 0.7 s", Vector3(10.0f, 8.0f, 0.0f), 10.0f, 8.0f, false, Vector3(10.0f, 8.0f, 0.0f),
         0.75f},
        {"a threat in sight at the start never stops the move", Vector3(10.0f, 8.0f, 0.0f), 10.0f, 8.0f, true,
         Vector3(10.0f, 8.0f, 0.0f), -1.0f},
        {"a threat beyond 30 m does not stop it", Vector3(10.0f, 8.0f, 0.0f), 10.0f, 8.0f, false,
         Vector3(50.0f, 8.0f, 0.0f), -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        world.body->mPosition = Vector3(2.0f, 2.0f, 0.0f);
        Counted<AIKinematicBody> enemy(new AIKinematicBody());
        enemy->mPosition = c.threatAt;
        AIThreat* threat = world.individual->GetThreats().AddThreat(enemy->GetObjectRef());
        ASSERT_NE(threat, nullptr);
        threat->mConfirmation = 1.0f;
        threat->mSightLevel = c.seenAtStart ? 1.0f : 0.0f;
        threat->mEstimatedPosition = c.threatAt;
        world.individual->SetCurrentTarget(enemy->GetObjectRef());
        world.Target(c.target, c.wx, c.wy, AIPosture::Any());
        // With a start of 10, a delay counted from time 0 would be over at the first update,
        // giving contact at 0.05.
        const float start = 10.0f;
        AIActionMoveToContact action;
        ASSERT_EQ(action.Init(*world.individual, start), 0);
        // Raised only after Init, which has by then noted whether the threat was in sight; the
        // third row had it at 1 all along.
        threat->mSightLevel = 1.0f;
        // The half-step offset keeps the update times off 0.3 and 0.7 themselves, where rounding
        // could decide which update counts.
        world.time = start + 0.05f;
        float contact = -1.0f;
        for (int32_t i = 0; i < 12; ++i)
        {
            const float at = world.time - start;
            const int32_t result = world.Step(action);
            if (result == 1)
            {
                contact = at;
                break;
            }
            ASSERT_EQ(result, 0);
        }
        // A row without contact leaves -1, which matches its expected value; twelve updates reach
        // 1.15 s, well past both delays.
        EXPECT_NEAR(contact, c.contactAfter, 1e-3f);
    }
}

TEST(AIActionMoveToContact, AFriendAheadOfItsWeaponSeesTheWalkerInItsLineOfFire)
{
    // 0.34906587 rad is 20 degrees, so the cosine is about 0.94; a larger cosine means a direction
    // nearer the line of fire.
    const float cos20 = std::cos(0.34906587f);
    struct Case
    {
        Vector3 q;
        bool inLine;
    };
    // The reach is 15 m with the end included: (0, 15) is in, (0, 16) is out. At (1, 5) the cosine
    // is 5 / 5.1 = 0.98, inside the cone; at (3, 5) it is 5 / 5.83 = 0.86, outside. The point
    // (1.5, 0.5) has only 0.32 and is in all the same, being 1.6 m away and ahead, while (0, -1)
    // is nearer still but behind.
    const Case cases[] = {
        {Vector3(0.0f, 10.0f, 0.0f), true}, {Vector3(0.0f, 16.0f, 0.0f), false}, {Vector3(0.0f, -1.0f, 0.0f), false},
        {Vector3(1.5f, 0.5f, 0.0f), true},  {Vector3(3.0f, 5.0f, 0.0f), false},  {Vector3(1.0f, 5.0f, 0.0f), true},
        {Vector3(0.0f, 15.0f, 0.0f), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.q.x) + ", " + std::to_string(c.q.y));
        EXPECT_EQ(IsInLineOfFire(c.q, Vector3(0.0f, 1.0f, 0.0f), cos20), c.inLine);
    }
}

} // namespace
