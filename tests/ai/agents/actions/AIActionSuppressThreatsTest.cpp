#include "ai/agents/actions/AIActionSuppressThreats.h"

#include "ai/squads/navigation/AIWaypointRef.h"
#include "tests/ai/agents/actions/StepTestRig.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"
#include "tools/navbuild/NavBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using action_test::Thing;
using action_test::Things;
using step_test::CurrentManager;
using step_test::StepRig;
using Candidate = AIActionSuppressThreats::Candidate;

// A threat neither confirmed nor seen for more than 30 s is not suppressed; a confirmed one is however long ago it
// was seen, and a target without a record is suppressed where it is.
TEST(AIActionSuppressThreats, AThreatUnseenForThirtySecondsIsLeftAlone)
{
    struct Case
    {
        const char* name;
        bool confirmed;
        float outOfSight;
        bool found;
    };
    const Case cases[] = {
        {"unconfirmed, 29 s", false, 29.0f, true},
        {"unconfirmed, 30.5 s", false, 30.5f, false},
        {"confirmed, 100 s", true, 100.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepRig rig;
        rig.Ready();
        Vector3 position;
        uint16_t waypoint = 0;
        EXPECT_FALSE(AIActionSuppressThreats::FindSuppressedThreat(*rig.individual, position, waypoint)) << "none";
        Thing enemy;
        enemy.mPosition = Vector3(0.0f, 20.0f, 0.0f);
        AIThreat& threat = rig.AddThreat(enemy, 0.0f, c.confirmed);
        threat.mTimeOutOfSight = c.outOfSight;
        threat.mLastSeenWaypoint = 7;
        EXPECT_EQ(AIActionSuppressThreats::FindSuppressedThreat(*rig.individual, position, waypoint), c.found);
        if (c.found)
        {
            EXPECT_EQ(waypoint, 7);
            EXPECT_EQ(position.y, 20.0f);
        }
        AIActionSuppressThreats step;
        EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kFailed) << "no navigation, no points";
    }
    StepRig rig;
    rig.Ready();
    Thing target;
    target.mPosition = Vector3(3.0f, 4.0f, 0.0f);
    rig.individual->SetCurrentTarget(Things::Ref(target));
    Vector3 position;
    uint16_t waypoint = 0;
    ASSERT_TRUE(AIActionSuppressThreats::FindSuppressedThreat(*rig.individual, position, waypoint));
    EXPECT_EQ(position.x, 3.0f);
}

// The evaluator's best-first answer is cut at 320, or at 518 once the best reaches 518.
TEST(AIActionSuppressThreats, TheScoreCut)
{
    struct Case
    {
        std::vector<uint16_t> scores;
        int32_t kept;
    };
    const Case cases[] = {
        {{600, 520, 517, 400}, 2}, {{517, 320, 319}, 2}, {{518}, 1}, {{319, 300}, 0}, {{}, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<AIWaypointScore> candidates;
        for (const uint16_t score : c.scores)
        {
            candidates.push_back({0, score});
        }
        SCOPED_TRACE(testing::Message() << c.scores.size() << " candidates");
        EXPECT_EQ(AIActionSuppressThreats::CutByScore(candidates.data(), int32_t(candidates.size())), c.kept);
    }
}

// Points are raised to body height (1.2 m behind low cover, not at all for ground waypoints), dropped when out of
// view, nearer than 3.5 m (unless the waypoint says otherwise) or behind the individual, and swept from one side of
// the line to the threat to the other.
TEST(AIActionSuppressThreats, PointsInSweepOrder)
{
    const Vector3 own(0.0f, 0.0f, 0.0f);
    const Vector3 threat(0.0f, 20.0f, 0.0f);
    Array<Candidate> candidates;
    const auto add = [&](float x, float y, uint8_t flags, int32_t grade)
    {
        Candidate candidate;
        candidate.mPosition = Vector3(x, y, 0.0f);
        candidate.mFlags = flags;
        candidate.mGrade = grade;
        candidates.Add(candidate);
    };
    add(4.0f, 18.0f, 0, 0);    // right, raised 0.75
    add(-4.0f, 18.0f, 0, 2);   // left, raised 1.2
    add(0.0f, 19.0f, 0x01, 0); // ahead on the ground
    add(1.0f, 18.0f, 0, 3);    // out of view
    add(0.0f, 3.0f, 0, 0);     // too near
    add(1.0f, 2.0f, 0x10, 0);  // near, but allowed
    add(0.0f, -10.0f, 0, 0);   // behind
    Array<Vector3> points;
    AIActionSuppressThreats::OrderPoints(candidates, own, threat, points);
    ASSERT_EQ(points.GetCount(), 4);
    // Sorted by the side part of the unit direction: the near point lies further to the side than the far one.
    const Vector3 expected[] = {{-4.0f, 18.0f, 1.2f}, {0.0f, 19.0f, 0.0f}, {4.0f, 18.0f, 0.75f}, {1.0f, 2.0f, 0.75f}};
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-6f);
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-6f);
        EXPECT_NEAR(points[i].z, expected[i].z, 1e-6f);
    }
}

// The sweep steps 2n times and turns at its ends: with two points it comes back to where it was (facing the other
// way), with one it stays, with none it has nowhere to go.
TEST(AIActionSuppressThreats, AdvanceTurnsAtTheEnds)
{
    struct Case
    {
        int32_t count;
        int32_t index;
        int32_t direction;
        int32_t endIndex;
        int32_t endDirection;
        bool ok;
    };
    const Case cases[] = {
        {2, 0, 1, 0, -1, true}, {2, 1, -1, 1, 1, true}, {1, 0, 1, 0, 1, true},
        {3, 0, 1, 2, 1, true},  {0, 0, 1, 0, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " points from " << c.index << " by " << c.direction);
        int32_t index = c.index;
        int32_t direction = c.direction;
        EXPECT_EQ(AIActionSuppressThreats::Advance(c.count, index, direction), c.ok);
        EXPECT_EQ(index, c.endIndex);
        EXPECT_EQ(direction, c.endDirection);
    }
}

// The first clear line to the point, tried from the current posture outwards with the eye raised or lowered to each
// posture's height; "Any" when every line is blocked or the body cannot change its posture.
TEST(AIActionSuppressThreats, ChooseFirePosture)
{
    struct Case
    {
        const char* name;
        int32_t current;
        // Lines from eyes below this height are blocked.
        float clearAbove;
        bool postureGoal;
        int32_t expected;
    };
    const Case cases[] = {
        {"standing, clear", AIPosture::kStanding, -10.0f, true, AIPosture::kStanding},
        {"standing, low wall", AIPosture::kStanding, 1.5f, true, AIPosture::kStanding},
        {"crouched, clear", AIPosture::kCrouched, -10.0f, true, AIPosture::kCrouched},
        {"crouched, wall to the crouched eye", AIPosture::kCrouched, 1.5f, true, AIPosture::kStanding},
        {"prone, wall to the prone eye", AIPosture::kProne, 0.2f, true, AIPosture::kCrouched},
        {"all blocked", AIPosture::kStanding, 10.0f, true, AIPosture::kAny},
        {"no posture goal", AIPosture::kStanding, -10.0f, false, AIPosture::kAny},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepRig rig;
        rig.body->mPosture = &AIPosture::Get(c.current);
        rig.body->mEyeHeight = c.current == AIPosture::kStanding   ? 1.6f
                               : c.current == AIPosture::kCrouched ? 1.0f
                                                                   : 0.1f;
        const float clearAbove = c.clearAbove;
        rig.body->mBlocked = [clearAbove](const Vector3& from, const Vector3&) { return from.z < clearAbove; };
        rig.Ready(c.postureGoal ? nullptr : &AIBodyGoalPosture::StaticClassDescriptor);
        EXPECT_EQ(AIActionSuppressThreats::ChooseFirePosture(*rig.individual, Vector3(0.0f, 20.0f, 1.0f)).mId,
                  c.expected);
    }
}

// Two points ping-pong in place: after a burst the sweep comes back to the same point; a point with geometry in the
// way is dropped, and losing the last one fails the step.
TEST(AIActionSuppressThreats, TheSweep)
{
    CurrentManager current;
    StepRig rig;
    rig.body->mHasPostures = false;
    rig.Ready();
    AIActionSuppressThreats step;
    step.mPoints.Add(Vector3(-2.0f, 20.0f, 1.0f));
    step.mPoints.Add(Vector3(2.0f, 20.0f, 1.0f));
    step.mIndex = 0;
    step.mDirection = 1;
    step.mFiring = true;
    step.mFireUntil = 0.5f;
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{1.0f, 0.2f}), AIAction::kRunning);
    EXPECT_FALSE(step.mFiring);
    EXPECT_EQ(step.mIndex, 0);
    auto* aim = rig.Goal<AIBodyGoalAimAt>();
    EXPECT_EQ(rig.Slot(3), aim);
    EXPECT_EQ(aim->mTargetPosition.x, -2.0f);
    EXPECT_EQ(aim->mTargetRadius, 0.25f);

    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{1.2f, 0.2f}), AIAction::kRunning) << "aiming elsewhere";
    EXPECT_FALSE(step.mFiring);
    rig.body->AimAt(step.mPoints[0]);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{1.4f, 0.2f}), AIAction::kRunning);
    EXPECT_TRUE(step.mFiring);
    EXPECT_FLOAT_EQ(step.mFireUntil, 1.9f);
    EXPECT_EQ(rig.Slot(3), rig.Goal<AIBodyGoalAttack>());
    EXPECT_EQ(rig.Slot(4), nullptr);

    step.mFiring = false;
    rig.rifle->mBlocked = true;
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{1.6f, 0.2f}), AIAction::kRunning);
    ASSERT_EQ(step.mPoints.GetCount(), 1);
    EXPECT_EQ(step.mPoints[0].x, 2.0f);
    rig.body->AimAt(step.mPoints[0]);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{1.8f, 0.2f}), AIAction::kFailed);
    EXPECT_TRUE(step.mPoints.IsEmpty());
}

// A spent magazine ends the sweep.
TEST(AIActionSuppressThreats, ASpentMagazineEndsTheSweep)
{
    StepRig rig;
    rig.body->mHasPostures = false;
    rig.Ready();
    AIActionSuppressThreats step;
    step.mPoints.Add(Vector3(0.0f, 20.0f, 1.0f));
    rig.rifle->mClip = 0.0f;
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{1.0f, 0.2f}), AIAction::kDone);
}

namespace
{

// A level of four waypoints that all see one another at every height: the individual's own at the origin, the
// threat's 20 m ahead and two hiding places beside it, linked to the threat's.
std::string OpenLevelText()
{
    navbuild::NavData data;
    const float places[][2] = {{0.0f, 0.0f}, {0.0f, 20.0f}, {-3.0f, 18.0f}, {3.0f, 18.0f}};
    for (const auto& place : places)
    {
        navbuild::NavWaypoint waypoint;
        waypoint.mX = place[0];
        waypoint.mY = place[1];
        waypoint.mRadius64 = 64;
        data.mWaypoints.push_back(waypoint);
        data.mLinks.emplace_back();
        data.mCosts.emplace_back();
        std::array<uint8_t, 16> seen{};
        seen.fill(7 | (7 << 3));
        data.mVisibility.push_back(seen);
        data.mTactical[0].push_back({});
        data.mTactical[1].push_back({});
        data.mAreaMap.push_back(255);
    }
    for (const uint16_t side : {uint16_t(2), uint16_t(3)})
    {
        data.mLinks[1].push_back(side);
        data.mCosts[1].push_back(4);
        data.mLinks[side].push_back(1);
        data.mCosts[side].push_back(4);
    }
    navbuild::NavMap map;
    map.mName = "Open";
    return navbuild::WriteNavText(map, data);
}

} // namespace

// On an open level the points are the threat's waypoint and its two neighbours, raised to body height and swept from
// left to right; the same threat unseen and unconfirmed for more than 30 s gives none and the step fails.
TEST(AIActionSuppressThreats, CollectsThePointsAroundTheThreat)
{
    for (const float outOfSight : {29.0f, 30.5f})
    {
        SCOPED_TRACE(outOfSight);
        NavigationTestLevel level;
        ASSERT_TRUE(level.LoadText(OpenLevelText()));
        CurrentManager current;
        StepRig rig;
        rig.Ready();
        Thing enemy;
        enemy.mPosition = Vector3(0.0f, 20.0f, 0.0f);
        AIThreat& threat = rig.AddThreat(enemy, 0.0f, false);
        threat.mTimeOutOfSight = outOfSight;
        threat.mLastSeenWaypoint = level.WaypointAt(0.0f, 20.0f);
        Array<Vector3> points;
        AIActionSuppressThreats::CollectSuppressionPoints(*rig.individual, points);
        AIActionSuppressThreats step;
        const int32_t status = step.Init(*rig.individual, 0.0f);
        if (outOfSight > 30.0f)
        {
            EXPECT_TRUE(points.IsEmpty());
            EXPECT_EQ(status, AIAction::kFailed);
            continue;
        }
        ASSERT_EQ(points.GetCount(), 3);
        EXPECT_EQ(points[0].x, -3.0f);
        EXPECT_EQ(points[1].x, 0.0f);
        EXPECT_EQ(points[2].x, 3.0f);
        // The test's objects stand on no waypoint, and an own waypoint not known counts as grade 2: raised 1.2.
        EXPECT_EQ(points[0].z, 1.2f);
        EXPECT_EQ(status, AIAction::kRunning);
        EXPECT_EQ(rig.Slot(3), rig.Goal<AIBodyGoalAimAt>());
    }
}
