/*
 * Checks how an individual chooses where to stand against a target: to fire, to pursue and to
 * fight at close quarters. Most tests build a small waypoint map, load it as a level, place an
 * individual and an enemy, call Init once and read the move target it left. What the enemy sees
 * comes from the map's grades, and blocked lines come from a list of heights on the body, so
 * either can refuse a spot alone. The map is filled in before it is loaded, and the attack step
 * needs a threat record besides the current target.
 */
#include "ai/agents/actions/picks/AIActionPickAttackPosition.h"
#include "ai/agents/actions/picks/AICloseCombatPosition.h"
#include "tests/ai/agents/actions/picks/PickTestWorld.h"

#include <gtest/gtest.h>

namespace
{

using pick_test::Map;
using pick_test::PickRig;

// The largest uint16_t stands for no waypoint. It is passed in for spots off the network and
// expected back when a step sets a target without one.
constexpr uint16_t kNone = 65535;

// The own waypoint O at the origin, a neighbour N 3 m east (cost 5), the target 10 m north on T, which sees both
// lying down; nothing blocks a line.
struct AttackWorld
{
    // Waypoints, link and grades are all written before Load makes the level from them, and only
    // then is the individual placed. Grade 0 from T to both spots leaves them in view, so a test
    // that wants them hidden has to change the grades and load again.
    AttackWorld()
    {
        o = map.Add(0.0f, 0.0f);
        n = map.Add(3.0f, 0.0f);
        t = map.Add(0.0f, 10.0f);
        map.Link(o, n, 5);
        map.SetGrade(t, o, 0);
        map.SetGrade(t, n, 0);
        map.Load(level);
        rig.StandOn(map, o);
        enemy.mPosition = map.At(t);
        enemy.mWaypoint = t;
        enemy.mHeight = 1.8f;
    }
    // Stands still for the time under the alert level, then sees the target.
    void Ready(float stationary, int32_t alert, float sidestepTime)
    {
        // The stationary time is the span between the two updates: the first at 0 starts it and
        // the second at the given time makes it, for example, 0.6 s. The alert level is set
        // beforehand, so the time is counted under that level.
        AIThreatKnowledge& threats = rig.individual->GetThreats();
        threats.SetAlertLevel(alert);
        threats.Update(nullptr, nullptr, 0.0f, 1.0f, 1.0f);
        threats.Update(nullptr, nullptr, stationary, 1.0f, 1.0f);
        rig.configuration->mSidestepTime = sidestepTime;
        // The threat record comes before the target that refers to it. A current target without a
        // record makes the attack step fail, as a later test shows.
        rig.AddThreat(enemy, 0.5f);
        rig.individual->SetCurrentTarget(action_test::Things::Ref(enemy));
    }

    Map map;
    NavigationTestLevel level;
    PickRig rig;
    action_test::Thing enemy;
    uint16_t o, n, t;
};

TEST(AIActionPickAttackPosition, StandingStillUnderFireLongerThanTheSidestepTimeStepsAside)
{
    struct Case
    {
        const char* name;
        float stationary;
        int32_t alert;
        float sidestepTime;
        // True expects the neighbour N, false the own waypoint O. A sidestep needs both an alert
        // level of being under attack or hit and a longer standstill than the limit: 0.6 s passes
        // 0.5, 0.4 s does not.
        bool sidesteps;
    };
    const Case cases[] = {
        {"0.5 below 0.6 at alert 5", 0.6f, AIThreatKnowledge::kLevelUnderAttack, 0.5f, true},
        {"getting hit counts too", 0.6f, AIThreatKnowledge::kLevelGettingHit, 0.5f, true},
        {"not yet still long enough", 0.4f, AIThreatKnowledge::kLevelUnderAttack, 0.5f, false},
        {"only in combat", 0.6f, AIThreatKnowledge::kLevelCombat, 0.5f, false},
        {"a negative time never sidesteps", 0.6f, AIThreatKnowledge::kLevelUnderAttack, -1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AttackWorld world;
        world.Ready(c.stationary, c.alert, c.sidestepTime);
        // These three check the set-up, not the step: if the configuration, the time or the alert
        // level did not arrive, the case stops here instead of blaming the choice of position.
        ASSERT_EQ(world.rig.individual->GetConfiguration(), world.rig.configuration);
        ASSERT_FLOAT_EQ(world.rig.individual->GetThreats().GetStationaryTime(), c.stationary);
        ASSERT_EQ(world.rig.individual->GetThreats().GetAlertLevel(), c.alert);
        AIActionPickAttackPosition step;
        EXPECT_EQ(step.Init(*world.rig.individual, 0.0f), AIAction::kDone);
        // A sidestep keeps off the line the target fires along; the plain search keeps the spot nearest.
        EXPECT_EQ(world.rig.individual->GetMoveTargetWaypoint(), c.sidesteps ? world.n : world.o);
        // 10 m from the target a long weapon fires from standing height.
        EXPECT_EQ(world.rig.individual->GetMoveTargetPosture().mId, AIPosture::kStanding);
    }
}

TEST(AIActionPickAttackPosition, WithoutAFiringSpotItStaysWhereItCanFireAndFailsWhereItCannot)
{
    {
        SCOPED_TRACE("no spot of the region is offered, but the line from here is clear");
        AttackWorld world;
        world.Ready(0.0f, AIThreatKnowledge::kLevelCombat, -1.0f);
        // No candidate can fire: the target's view of both is gone.
        world.map.SetGrade(world.t, world.o, 3);
        // The level in the world was loaded with grade 0, so the changed map is loaded again, into
        // a second level.
        world.map.SetGrade(world.t, world.n, 3);
        NavigationTestLevel hidden;
        world.map.Load(hidden);
        // The move target starts on the neighbour, so finding the own waypoint afterwards proves
        // that Init wrote it and did not merely leave it there.
        world.rig.individual->SetMoveWaypoint(world.n, AIPosture::Any());
        AIActionPickAttackPosition step;
        EXPECT_EQ(step.Init(*world.rig.individual, 0.0f), AIAction::kDone);
        EXPECT_EQ(world.rig.individual->GetMoveTargetWaypoint(), world.o);
        EXPECT_EQ(world.rig.individual->GetMoveTargetPosition().y, 0.0f);
        EXPECT_EQ(world.rig.individual->GetMoveTargetPosture().mId, AIPosture::kStanding);
    }
    {
        SCOPED_TRACE("and every line blocked");
        AttackWorld world;
        world.Ready(0.0f, AIThreatKnowledge::kLevelCombat, -1.0f);
        // 0.3 and 0.8 are the two heights CanFireFrom asks about, low and standing. With both
        // blocked no posture is left, so staying put is no way out either.
        world.rig.body->mBlockedHeights = {0.3f, 0.8f};
        AIActionPickAttackPosition step;
        EXPECT_EQ(step.Init(*world.rig.individual, 0.0f), AIAction::kFailed);
    }
    {
        SCOPED_TRACE("no threat record for the target");
        AttackWorld world;
        // Ready is not called here, so the target is set but no threat was added for it.
        world.rig.individual->SetCurrentTarget(action_test::Things::Ref(world.enemy));
        AIActionPickAttackPosition step;
        EXPECT_EQ(step.Init(*world.rig.individual, 0.0f), AIAction::kFailed);
    }
}

TEST(AIActionPickAttackPosition, CanFireFromRefusesSpotsTheTargetsViewLeavesTooLittleOf)
{
    struct Case
    {
        int grade;
        float height;
        bool fires;
    };
    // The worse the grade, the taller the target must be. At grade 2 a height of 1.0 is refused
    // and 1.5 is enough; grade 1 still allows 1.0, and grade 3 refuses even 1.8.
    const Case cases[] = {
        {0, 1.0f, true}, {1, 1.0f, true}, {2, 1.0f, false}, {2, 1.5f, true}, {2, 1.8f, true}, {3, 1.8f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "grade " << c.grade << ", height " << c.height);
        Map map;
        const uint16_t spot = map.Add(0.0f, 0.0f);
        const uint16_t seer = map.Add(0.0f, 5.0f);
        map.SetGrade(seer, spot, c.grade);
        NavigationTestLevel level;
        map.Load(level);
        PickRig rig;
        rig.StandOn(map, spot);
        action_test::Thing enemy;
        enemy.mPosition = map.At(seer);
        enemy.mWaypoint = seer;
        enemy.mHeight = c.height;
        const AIThreat& threat = rig.AddThreat(enemy, 1.0f);
        // The result is the posture to fire from, and null means that the spot is no use. Every
        // line is clear here, so the grade and the height alone decide.
        const AIPosture* posture = AIActionPickAttackPosition::CanFireFrom(*rig.individual, map.At(spot), spot, threat);
        EXPECT_EQ(posture != nullptr, c.fires);
        // Without a waypoint the view is not asked.
        EXPECT_NE(AIActionPickAttackPosition::CanFireFrom(*rig.individual, map.At(spot), kNone, threat), nullptr);
    }
}

TEST(AIActionPickAttackPosition, ALongWeaponTriesLowOnlyBeyond15MetresAndFiresStandingOrNotAtAllWithin)
{
    struct Case
    {
        float distance;
        std::vector<float> blocked;
        int32_t posture; // kAny for none
        // The heights at which a line is expected to be asked, in order. A height that is missing
        // matters as much as one that is listed.
        std::vector<float> asked;
    };
    // At 20 m with 0.3 blocked, the low line is asked first and fails, then 0.8 is clear and the
    // posture is standing. At 10 m the low line is not tried, so blocking 0.8 alone leaves
    // nothing.
    const Case cases[] = {
        {10.0f, {}, AIPosture::kStanding, {0.8f}},
        {10.0f, {0.8f}, AIPosture::kAny, {0.8f}},
        {20.0f, {}, AIPosture::kCrouched, {0.3f}},
        {20.0f, {0.3f}, AIPosture::kStanding, {0.3f, 0.8f}},
        {20.0f, {0.3f, 0.8f}, AIPosture::kAny, {0.3f, 0.8f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.distance << " m, " << c.blocked.size() << " blocked");
        PickRig rig;
        rig.body->mBlockedHeights = c.blocked;
        action_test::Thing enemy;
        enemy.mPosition = Vector3(0.0f, c.distance, 0.0f);
        enemy.mHeight = 1.8f;
        const AIThreat& threat = rig.AddThreat(enemy, 1.0f);
        const AIPosture* posture = AIActionPickAttackPosition::CanFireFrom(*rig.individual, Vector3(), kNone, threat);
        EXPECT_EQ(posture != nullptr ? posture->mId : AIPosture::kAny, c.posture);
        // Comparing the whole list also shows that the search stops at the first clear line: at 20
        // m with nothing blocked only 0.3 is asked.
        EXPECT_EQ(rig.body->mLineHeights, c.asked);
    }
}

TEST(AIActionPickPursuitPosition, ClosesInToTheFightingDistanceOr5To15MetresWithoutOne)
{
    struct Case
    {
        const char* name;
        // A range whose ends are equal counts as not set: 3 to 3 leads to the spot at 14 m and not
        // to one 3 m from the target.
        FloatRange band;
        float expectedX;
    };
    const Case cases[] = {
        // 10 to 14 m lie inside 5 to 15 and nearer the individual than the target; ties go to the higher id.
        {"not set", FloatRange{3.0f, 3.0f}, 14.0f},
        {"2 to 4 m", FloatRange{2.0f, 4.0f}, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Map map;
        // Eleven waypoints 2 m apart, from x = 0 under the target to x = 20 under the individual.
        // With the target at the origin, a spot's x is also its distance from the target.
        uint16_t ids[11];
        for (int i = 0; i < 11; ++i)
        {
            // The target's own waypoint is not offered.
            ids[i] = map.Add(2.0f * float(i), 0.0f, 64, i == 0 ? 0x40 : 0);
            // Each waypoint is linked to the one before it, making a single chain; the first has
            // none before it.
            if (i > 0)
            {
                map.Link(ids[i - 1], ids[i], 3);
            }
        }
        NavigationTestLevel level;
        map.Load(level);
        PickRig rig;
        rig.configuration->mFightingDistance = c.band;
        rig.StandOn(map, ids[10]);
        action_test::Thing enemy;
        enemy.mPosition = map.At(ids[0]);
        enemy.mWaypoint = ids[0];
        rig.AddThreat(enemy, 0.0f);
        rig.individual->SetCurrentTarget(action_test::Things::Ref(enemy));
        AIActionPickPursuitPosition step;
        EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
        EXPECT_EQ(rig.individual->GetMoveTargetPosition().x, c.expectedX);
        EXPECT_EQ(rig.individual->GetMoveTargetPosture().mId, AIPosture::kStanding);
    }
    // A rig with neither map nor target: pursuit fails, whereas the close combat step below
    // reports done in the same position.
    PickRig rig;
    AIActionPickPursuitPosition step;
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kFailed) << "no target";
}

TEST(AIActionPickCloseCombatPosition, StopsOneMetreShortOfTheTargetStanding)
{
    PickRig rig;
    AIActionPickCloseCombatPosition step;
    // A move target unlike any result the step could compute, so that keeping it can be told from
    // setting it.
    rig.individual->SetMovePosition(Vector3(7.0f, 7.0f, 0.0f), kNone, AIPosture::Any());
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
    EXPECT_EQ(rig.individual->GetMoveTargetPosition().x, 7.0f) << "no target: the move target is kept";

    action_test::Thing enemy;
    enemy.mPosition = Vector3(6.0f, 0.0f, 0.0f);
    rig.individual->SetCurrentTarget(action_test::Things::Ref(enemy));
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
    // The target is 6 m away and the step stops 1 m short, at x = 5. The point is taken from the
    // line between the two, not from the network, hence no waypoint.
    EXPECT_EQ(rig.individual->GetMoveTargetPosition().x, 5.0f);
    EXPECT_EQ(rig.individual->GetMoveTargetPosition().y, 0.0f);
    EXPECT_EQ(rig.individual->GetMoveTargetWaypoint(), kNone);
    EXPECT_EQ(rig.individual->GetMoveTargetPosture().mId, AIPosture::kStanding);

    // At distance zero there is no direction to step back in, so the result must be the own
    // position and not a division by zero.
    enemy.mPosition = rig.self.mPosition;
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
    EXPECT_EQ(rig.individual->GetMoveTargetPosition().x, 0.0f) << "on the target: its own spot";

    // So far apart that the distance passes the largest float: still a metre short, on the way.
    rig.self.mPosition = Vector3(-3.0e38f, 0.0f, 0.0f);
    // The gap of 6e38 is beyond the largest float, about 3.4e38, so a plain subtraction gives
    // infinity. Near 3e38 neighbouring floats lie about 2e31 apart, so taking 1 away changes
    // nothing and the expected x equals the target's.
    enemy.mPosition = Vector3(3.0e38f, 0.0f, 0.0f);
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
    EXPECT_EQ(rig.individual->GetMoveTargetPosition().x, 3.0e38f - 1.0f);
    EXPECT_EQ(rig.individual->GetMoveTargetPosition().y, 0.0f);
}

TEST(FindCloseCombatPosition, TheSpotOfTheNetworkNearestTheTargetLessTheOwnRadius)
{
    struct Case
    {
        const char* name;
        Vector3 target;
        bool withNeighbour;
        bool inArea;
        bool found;
        Vector3 expected;
    };
    // In the corridor case the nearest point of the line is (5, 0), where the radius is 1.5; less
    // the own 0.5 that gives y = 1, which is 3 m from the target. The disc's best spot would be
    // about 4.9 m away.
    const Case cases[] = {
        // A disc of 2 m, the target 6 m from its centre, the individual's radius 0.5: 1.5 m towards the target.
        {"the disc", Vector3(0.0f, 6.0f, 0.0f), false, true, true, Vector3(0.0f, 1.5f, 0.0f)},
        // Nearer the corridor to the neighbour (radii 2 and 1: 1.5 half way) than the disc: on the corridor, offset
        // by the interpolated radius less the own radius.
        {"the corridor", Vector3(5.0f, 4.0f, 0.0f), true, true, true, Vector3(5.0f, 1.0f, 0.0f)},
        {"on the best point", Vector3(0.0f, 0.0f, 0.0f), false, true, true, Vector3(0.0f, 0.0f, 0.0f)},
        // Farther than a float's distance can say: still towards it.
        {"far beyond", Vector3(0.0f, 3.0e38f, 0.0f), false, true, true, Vector3(0.0f, 1.5f, 0.0f)},
        {"out of the area", Vector3(0.0f, 6.0f, 0.0f), false, false, false, Vector3()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Map map;
        // The sizes 128 and 64 give radii of 2 m and 1 m, so a size counts in 64ths of a metre.
        const uint16_t tw = map.Add(0.0f, 0.0f, 128);
        const uint16_t neighbour = map.Add(10.0f, 0.0f, 64);
        const uint16_t home = map.Add(-20.0f, 0.0f);
        if (c.withNeighbour)
        {
            // Without this link the neighbour still exists and lies in the area, but there is no
            // corridor to it, so the disc alone is searched.
            map.Link(tw, neighbour, 100);
        }
        map.Link(home, tw, 10);
        // In the case outside the area the region holds only the individual's home, so the
        // target's waypoint is out of bounds although it is linked to home.
        const uint8_t area =
            map.AddArea("reach", c.inArea ? std::vector<uint16_t>{home, tw, neighbour} : std::vector<uint16_t>{home});
        NavigationTestLevel level;
        map.Load(level);
        PickRig rig;
        rig.self.mRadius = 0.5f;
        rig.StandOn(map, home);
        AIWaypointRef region = rig.individual->GetAreaOfOperation();
        region.AddAreaIndex(area);
        rig.individual->SetAreaOfOperation(region);
        action_test::Thing enemy;
        enemy.mPosition = c.target;
        enemy.mWaypoint = tw;
        Vector3 position;
        uint16_t waypoint = kNone;
        // The position is compared only when one was found, so a stop here keeps the checks below
        // from reading values that were never set.
        ASSERT_EQ(FindCloseCombatPosition(*rig.individual, action_test::Things::Ref(enemy), position, waypoint),
                  c.found);
        if (c.found)
        {
            EXPECT_NEAR(position.x, c.expected.x, 1e-5f);
            EXPECT_NEAR(position.y, c.expected.y, 1e-5f);
            // The waypoint returned is the target's own, even when the spot lies half way along
            // the corridor to the neighbour.
            EXPECT_EQ(waypoint, tw);
        }
    }
}

} // namespace
