/*
 * Runs the position-picking actions on small hand-laid navigations and checks the waypoint,
 * posture or index they leave on the individual. The world structs fill a Map, which takes effect
 * once Load has written it out as text and had a NavigationTestLevel read it back. Links, areas
 * and visibility grades must therefore be in place before Load, and the PickRig is stood on its
 * waypoint after it. Init of an action does the choosing, and the outcome is read from the
 * individual's move target. The case tables build a fresh world for each row, so no state carries
 * over between rows.
 */
#include "ai/agents/actions/picks/AIActionPickPosition.h"
#include "ai/agents/AICommand.h"
#include "ai/agents/actions/picks/AIActionPickCoverPosition.h"
#include "ai/agents/actions/picks/AIPickHelpers.h"
#include "entity/services/AIDangerArea.h"
#include "entity/services/AIMarker.h"
#include "tests/ai/agents/actions/picks/PickTestWorld.h"

#include <gtest/gtest.h>

namespace
{

using pick_test::Map;
using pick_test::PickRig;

// The largest uint16_t serves as "no waypoint": a move target compares equal to it when nothing
// has been picked.
constexpr uint16_t kNone = 65535;

const AIPosture& P(int32_t id)
{
    return AIPosture::Get(id);
}

// The own waypoint O at the origin with a neighbour N 5 m east; a threat stands 6 m north at T, estimated at E 6 m
// south (whose view the evaluator scores: E sees nothing, so only closeness ranks, and O comes first).
struct CoverWorld
{
    // Waypoint ids follow the order of the Add calls, so o is 0, n is 1, t is 2 and e is 3. The
    // reload test depends on e having the highest id. Loading is left to the caller, because Ready
    // still has grades to write.
    CoverWorld()
    {
        o = map.Add(0.0f, 0.0f);
        n = map.Add(5.0f, 0.0f);
        t = map.Add(0.0f, 6.0f);
        e = map.Add(0.0f, -6.0f);
        map.Link(o, n, 10);
        map.Link(o, t, 10);
        map.Link(o, e, 10);
    }
    // The grades say how t, where the enemy really stands, sees o and n. Each SetGrade fills one
    // direction sector of t's row, so the two spots must lie in different sectors or the second
    // grade would replace the first.
    void Ready(int gradeOfOwn, int gradeOfNeighbour)
    {
        map.SetGrade(t, o, gradeOfOwn);
        map.SetGrade(t, n, gradeOfNeighbour);
        map.Load(level);
        rig.StandOn(map, o);
        enemy.mPosition = map.At(t);
        enemy.mWaypoint = t;
        AIThreat& threat = rig.AddThreat(enemy, 0.0f);
        // AddThreat has just set the estimate to t, the enemy's own waypoint. Moving it to e
        // separates the two viewpoints: e's row stays zero, so the ranking is the same for any
        // grade, while t's grades affect the posture alone.
        threat.mEstimatedWaypoint = e;
    }

    Map map;
    NavigationTestLevel level;
    PickRig rig;
    action_test::Thing enemy;
    uint16_t o, n, t, e;
};

TEST(AIActionPickCoverPosition, TheFirstThreatsViewOfTheBestSpotDecidesThePostureAndAFullViewFailsTheSearch)
{
    struct Case
    {
        // Index into GradeByte for t's view of the own waypoint: 0 sees a body even when it lies
        // down, 3 does not see it at all.
        int grade;
        int32_t result;
        int32_t posture;
    };
    const Case cases[] = {
        // In full view of the first threat: the whole search fails although the neighbour is hidden from it.
        {0, AIAction::kFailed, AIPosture::kAny},
        {1, AIAction::kDone, AIPosture::kCrouched},
        {2, AIAction::kDone, AIPosture::kCrouched},
        // Out of its view the distance decides: 6 m is below "Stand Distance".
        {3, AIAction::kDone, AIPosture::kStanding},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.grade);
        CoverWorld world;
        world.Ready(c.grade, 3);
        // Presets a target that no successful row expects, a far position without a waypoint and
        // prone. A failed Init that touched the target, or a successful one that left it alone,
        // would both show up below.
        world.rig.individual->SetMovePosition(Vector3(9.0f, 9.0f, 0.0f), kNone, P(AIPosture::kProne));
        AIActionPickCoverPosition step;
        EXPECT_EQ(step.Init(*world.rig.individual, 0.0f), c.result);
        if (c.result == AIAction::kDone)
        {
            // The own waypoint is expected for grades 1 to 3 alike, since t's view does not enter
            // the ranking. Only the posture differs between the rows.
            EXPECT_EQ(world.rig.individual->GetMoveTargetWaypoint(), world.o);
            EXPECT_EQ(world.rig.individual->GetMoveTargetPosture().mId, c.posture);
        }
        else
        {
            EXPECT_EQ(world.rig.individual->GetMoveTargetWaypoint(), kNone) << "a failed pick keeps the move target";
            EXPECT_EQ(world.rig.individual->GetMoveTargetPosture().mId, AIPosture::kProne);
        }
    }
}

// With both grades at 3 the threat sees neither spot, so a plain search would end standing, as in
// the last row of the test above. A low posture here can therefore come only from the order's
// text.
TEST(AIActionPickCoverPosition, AnOrderToTakeCoverLowStaysAndABodyWithoutPosturesWishesNone)
{
    struct Case
    {
        const char* text;
        // False makes PickBody return null for its posture facet, which turns even an order for
        // prone into no wish at all.
        bool postures;
        int32_t posture;
    };
    // Upper and lower case are mixed on purpose: the name of the posture is matched without regard
    // to case.
    const Case cases[] = {
        {"PRONE", true, AIPosture::kProne},
        {"crouch", true, AIPosture::kCrouched},
        // Another name searches cover, as without an order.
        {"stand", true, AIPosture::kStanding},
        {"prone", false, AIPosture::kAny},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CoverWorld world;
        world.Ready(3, 3);
        world.rig.body->mHasPostures = c.postures;
        AICommand order;
        order.mType = AICommand::kTakeCover;
        order.mText = String(c.text);
        // The order has to be queued before Init, which reads its text while picking.
        world.rig.individual->QueueCommand(order);
        AIActionPickCoverPosition step;
        EXPECT_EQ(step.Init(*world.rig.individual, 0.0f), AIAction::kDone);
        EXPECT_EQ(world.rig.individual->GetMoveTargetWaypoint(), world.o);
        EXPECT_EQ(world.rig.individual->GetMoveTargetPosture().mId, c.posture);
    }
}

TEST(AIActionPickPosition, APostureTheSpotOrTheBodyRefusesIsLoweredStepByStepToNone)
{
    struct Case
    {
        const char* name;
        uint8_t flags;
        // Posture ids that PickBody::AllowsPosture turns down; an empty list accepts whatever is
        // asked.
        std::vector<int32_t> refused;
        int32_t wanted;
        int32_t posture;
    };
    // Lowering goes from prone to crouched to standing to none, and the first posture the body
    // allows is kept. Flag 0x08 replaces the wish with standing before that. In the row where
    // standing is refused too, the wanted crouch would be allowed by the body, yet the result is
    // none, because the steps start at standing and never go back to a lower stance.
    const Case cases[] = {
        {"taken as wished", 0, {}, AIPosture::kProne, AIPosture::kProne},
        {"prone refused: crouched", 0, {AIPosture::kProne}, AIPosture::kProne, AIPosture::kCrouched},
        {"both low ones refused",
         0,
         {AIPosture::kProne, AIPosture::kCrouched},
         AIPosture::kProne,
         AIPosture::kStanding},
        {"nothing taken", 0, {1, 2, 3}, AIPosture::kCrouched, AIPosture::kAny},
        {"flag 0x08 stands", 0x08, {}, AIPosture::kProne, AIPosture::kStanding},
        {"flag 0x08 and standing refused", 0x08, {AIPosture::kStanding}, AIPosture::kCrouched, AIPosture::kAny},
        {"no wish stays none", 0, {}, AIPosture::kAny, AIPosture::kAny},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Map map;
        // The 64 merely repeats the default radius so that the flags, the last parameter, can be
        // given.
        const uint16_t spot = map.Add(0.0f, 0.0f, 64, c.flags);
        NavigationTestLevel level;
        map.Load(level);
        PickRig rig;
        rig.body->mRefused = c.refused;
        // Called directly, without an action and without standing the individual on the spot: the
        // waypoint's flags come from the loaded navigation and the refusals from the body.
        EXPECT_EQ(PostureForWaypoint(*rig.individual, spot, P(c.wanted)).mId, c.posture);
    }
}

TEST(AIActionPickPosition, BaseAndReloadPicksWithoutASquadTakeANearSpot)
{
    struct Case
    {
        const char* name;
        int32_t alert;
        int32_t basePosture;
        int32_t reloadPosture;
        // Selects the waypoint expected from the reload pick: the own one when calm, a cover spot
        // otherwise.
        bool calm;
    };
    const Case cases[] = {
        // Calm: no wish for the base, the body's own posture to reload.
        {"no threats", AIThreatKnowledge::kLevelNoThreats, AIPosture::kAny, AIPosture::kStanding, true},
        // Suspecting: the base crouches; reloading seeks cover, which no threat makes crouched below "confirmed".
        {"suspected", AIThreatKnowledge::kLevelSuspected, AIPosture::kCrouched, AIPosture::kAny, false},
        {"confirmed", AIThreatKnowledge::kLevelConfirmed, AIPosture::kCrouched, AIPosture::kCrouched, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CoverWorld world;
        // Loads the map without calling Ready, so there is no threat and no grade, and all
        // visibility rows stay zero.
        world.map.Load(world.level);
        world.rig.StandOn(world.map, world.o);
        AIThreatKnowledge& threats = world.rig.individual->GetThreats();
        threats.SetAlertLevel(c.alert);
        threats.Update(nullptr, nullptr, 0.0f, 1.0f, 1.0f);
        // Update recomputes the knowledge and could change the level just set. Stopping here keeps
        // a row from passing or failing under an alert level other than the one it names.
        ASSERT_EQ(threats.GetAlertLevel(), c.alert);
        AIActionPickBasePosition base;
        EXPECT_EQ(base.Init(*world.rig.individual, 0.0f), AIAction::kDone);
        EXPECT_EQ(world.rig.individual->GetMoveTargetWaypoint(), world.o);
        EXPECT_EQ(world.rig.individual->GetMoveTargetPosture().mId, c.basePosture);
        // Both picks write the same move target, so the base result has to be checked before the
        // reload pick replaces it.
        AIActionPickReloadPosition reload;
        EXPECT_EQ(reload.Init(*world.rig.individual, 0.0f), AIAction::kDone);
        // Cover without a threat hides from home, which is the own waypoint: the three spots out of its view tie and
        // the highest id wins.
        EXPECT_EQ(world.rig.individual->GetMoveTargetWaypoint(), c.calm ? world.o : world.e);
        EXPECT_EQ(world.rig.individual->GetMoveTargetPosture().mId, c.reloadPosture);
    }
}

TEST(AIActionPickPosition, APickNeverStaysRunningAndFailsForAnAgentThatIsNoIndividual)
{
    AIActionPickCoverPosition cover;
    AIActionPickPatrolPosition patrol;
    PickRig rig;
    // Update is called here without a preceding Init, so there is no successful pick to report.
    // After a successful Init it returns kDone, as the wander test checks.
    EXPECT_EQ(cover.Update(*rig.individual, AITimeSlice()), AIAction::kFailed);
    EXPECT_EQ(patrol.Update(*rig.individual, AITimeSlice()), AIAction::kFailed);
    AIActionPickNamedPosition named;
    EXPECT_EQ(named.Init(*rig.individual, 0.0f), AIAction::kFailed) << "no waypoint named";
}

// Markers on a line 4 m apart, linked with cost 40: A at x = 0, B at 4, C at 8.
struct PatrolWorld
{
    // A cost of 40 tenths of a metre equals the 4 m spacing. The map is complete at this point, so
    // it can be loaded right here.
    PatrolWorld()
    {
        for (int i = 0; i < 3; ++i)
        {
            ids[i] = map.Add(4.0f * float(i), 0.0f);
            markers[i] = Counted<AIMarker>(new AIMarker());
            markers[i]->mWaypoint = ids[i];
        }
        map.Link(ids[0], ids[1], 40);
        map.Link(ids[1], ids[2], 40);
        map.Load(level);
    }
    // Lists the first count markers in walking order; count may be at most 3, the size of the
    // array. The order is given plain pointers, while the Counted members keep the markers alive
    // for as long as the world exists.
    AICommand Order(int count, bool completeOnEnd) const
    {
        AICommand order;
        order.mType = AICommand::kPatrol;
        order.mCompleteOnEnd = completeOnEnd;
        for (int i = 0; i < count; ++i)
        {
            order.AddObject(markers[i].Get());
        }
        return order;
    }

    Map map;
    NavigationTestLevel level;
    uint16_t ids[3];
    Counted<AIMarker> markers[3];
};

TEST(AIActionPickPatrolPosition, TheWatchIndexMovesOnWhenTheMarkerIsReachedAndTheEndCompletesOrWraps)
{
    struct Case
    {
        const char* name;
        int markers;
        bool completeOnEnd;
        // Position in the corridor of markers where the individual stands; a marker counts as
        // reached when this equals the watch index.
        int standOn;
        int32_t watchIndex;
        int32_t result;
        int32_t newIndex;
        int target; // the marker whose waypoint is the move target; -1 for none
    };
    // Standing on marker 2 with index 2 of three shows both endings. With completeOnEnd the index
    // goes to 3, one past the last marker, and no target is set, yet Init still reports kDone.
    // Without it the index returns to 0 and marker 0 is the target. A single marker is too few for
    // a patrol, so that row fails and leaves the index at -1.
    const Case cases[] = {
        {"one marker", 1, true, 0, -1, AIAction::kFailed, -1, -1},
        {"unset index starts at the first", 3, true, 2, -1, AIAction::kDone, 0, 0},
        {"not yet reached: stays", 3, true, 0, 1, AIAction::kDone, 1, 1},
        {"reached: the next", 3, true, 1, 1, AIAction::kDone, 2, 2},
        {"the last reached completes", 3, true, 2, 2, AIAction::kDone, 3, -1},
        {"the last reached wraps", 3, false, 2, 2, AIAction::kDone, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PatrolWorld world;
        PickRig rig;
        rig.StandOn(world.map, world.ids[c.standOn]);
        rig.individual->QueueCommand(world.Order(c.markers, c.completeOnEnd));
        rig.individual->SetWatchIndex(c.watchIndex);
        AIActionPickPatrolPosition step;
        EXPECT_EQ(step.Init(*rig.individual, 0.0f), c.result);
        EXPECT_EQ(rig.individual->GetWatchIndex(), c.newIndex);
        // Comparing with kNone works because the individual is new in each row and nothing else
        // has given it a move target.
        EXPECT_EQ(rig.individual->GetMoveTargetWaypoint(), c.target < 0 ? kNone : world.ids[c.target]);
    }
}

TEST(AIActionPickPatrolPosition, AnEntryThatIsNoMarkerIsReportedAndPassedOver)
{
    PatrolWorld world;
    PickRig rig;
    rig.StandOn(world.map, world.ids[0]);
    // Two entries are listed because a patrol of one fails outright. Replacing the first leaves
    // marker 1 as the only usable one.
    AICommand order = world.Order(2, true);
    Counted<AIDangerArea> stranger(new AIDangerArea());
    order.mObjects[0] = stranger.Get();
    rig.individual->QueueCommand(order);
    AIActionPickPatrolPosition step;
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
    // The pick moves past entry 0 within the same Init instead of failing, and the index follows
    // to 1 so that it matches the target.
    EXPECT_EQ(rig.individual->GetWatchIndex(), 1);
    EXPECT_EQ(rig.individual->GetMoveTargetWaypoint(), world.ids[1]);
}

// A corridor of waypoints 2 m apart (cost 20) from x = -10 to 10, the individual at 0, a flee marker at each end.
struct FleeWorld
{
    // Index i lies at x = 2 * (i - 5), so ids[0] is at -10, ids[5] at 0 and ids[10] at 10. Nothing
    // is loaded yet: tests may still set grades, and Ready adds an area.
    FleeWorld()
    {
        for (int i = 0; i < 11; ++i)
        {
            ids[i] = map.Add(2.0f * float(i - 5), 0.0f);
            if (i > 0)
            {
                map.Link(ids[i - 1], ids[i], 20);
            }
        }
        enemyWaypoint = map.Add(0.0f, 6.0f);
        map.Link(ids[5], enemyWaypoint, 60);
        west = Counted<AIMarker>(new AIMarker());
        west->mWaypoint = ids[0];
        east = Counted<AIMarker>(new AIMarker());
        east->mWaypoint = ids[10];
    }
    // The area of operation holds the corridor's waypoints first to last.
    void Ready(PickRig& rig, std::initializer_list<AIMarker*> markers, int first = 0, int last = 10)
    {
        std::vector<uint16_t> inside;
        for (int i = first; i <= last; ++i)
        {
            inside.push_back(ids[i]);
        }
        const uint8_t area = map.AddArea("flight", inside);
        map.Load(level);
        rig.StandOn(map, ids[5]);
        // StandOn resets the area of operation, so the region is extended only after it. The
        // region is a copy and has no effect until it is set back.
        AIWaypointRef region = rig.individual->GetAreaOfOperation();
        region.AddAreaIndex(area);
        rig.individual->SetAreaOfOperation(region);
        AICommand order;
        order.mType = AICommand::kFlee;
        for (AIMarker* marker : markers)
        {
            order.AddObject(marker);
        }
        rig.individual->QueueCommand(order);
    }
    // The sign tells which end was chosen: negative is west, positive is east.
    float MoveTargetX(PickRig& rig) const { return rig.individual->GetMoveTargetPosition().x; }

    Map map;
    NavigationTestLevel level;
    uint16_t ids[11];
    uint16_t enemyWaypoint = 0;
    Counted<AIMarker> west;
    Counted<AIMarker> east;
};

TEST(AIActionPickFleePosition, TiesKeepTheFirstMarkerAndThreatsThatSeeLessWin)
{
    struct Case
    {
        const char* name;
        bool westFirst;
        int westGrade; // the enemy's view of the west end; -1: no threat at all
        int eastGrade;
        bool goesWest;
    };
    const Case cases[] = {
        {"tie, west listed first", true, -1, -1, true}, {"tie, east listed first", false, -1, -1, false},
        {"equal views tie too", false, 2, 2, false},    {"the west end hidden", false, 3, 0, true},
        {"the east end hidden", true, 1, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FleeWorld world;
        PickRig rig;
        action_test::Thing enemy;
        // The grades are written before Ready, since Ready loads the map. Each end is about 11.7 m
        // from the enemy (10 m along, 6 m across), inside the 2 to 24 m that a grade byte covers.
        if (c.westGrade >= 0)
        {
            world.map.SetGrade(world.enemyWaypoint, world.ids[0], c.westGrade);
            world.map.SetGrade(world.enemyWaypoint, world.ids[10], c.eastGrade);
        }
        if (c.westFirst)
        {
            world.Ready(rig, {world.west.Get(), world.east.Get()});
        }
        else
        {
            world.Ready(rig, {world.east.Get(), world.west.Get()});
        }
        if (c.westGrade >= 0)
        {
            enemy.mPosition = world.map.At(world.enemyWaypoint);
            enemy.mWaypoint = world.enemyWaypoint;
            rig.AddThreat(enemy, 0.0f);
        }
        AIActionPickFleePosition step;
        EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
        // Without a manager the fall-back distance is 3 m: cover is searched around the waypoint 4 m along.
        EXPECT_NE(rig.individual->GetMoveTargetWaypoint(), world.ids[5]);
        if (c.goesWest)
        {
            EXPECT_LT(world.MoveTargetX(rig), 0.0f);
        }
        else
        {
            EXPECT_GT(world.MoveTargetX(rig), 0.0f);
        }
    }
}

TEST(AIActionPickFleePosition, MarkersOutsideTheAreaOfOperationArePassedOverAndWithoutOneItStays)
{
    {
        SCOPED_TRACE("the first marker out of the area");
        FleeWorld world;
        PickRig rig;
        // The area holds the corridor from x = -6 to 8: the west end lies outside, a marker at x = 8 inside wins
        // although the west end comes first and nothing scores.
        Counted<AIMarker> nearEast(new AIMarker());
        nearEast->mWaypoint = world.ids[9];
        world.Ready(rig, {world.west.Get(), nearEast.Get()}, 2, 9);
        AIActionPickFleePosition step;
        EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
        EXPECT_GT(world.MoveTargetX(rig), 0.0f);
    }
    {
        SCOPED_TRACE("no marker in the area");
        FleeWorld world;
        PickRig rig;
        // The area now spans x = -6 to 6, leaving both end markers outside. Init still succeeds,
        // with the own waypoint as target and no posture wish.
        world.Ready(rig, {world.west.Get(), world.east.Get()}, 2, 8);
        AIActionPickFleePosition step;
        EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
        EXPECT_EQ(rig.individual->GetMoveTargetWaypoint(), world.ids[5]);
        EXPECT_EQ(rig.individual->GetMoveTargetPosture().mId, AIPosture::kAny);
    }
    {
        SCOPED_TRACE("no order");
        FleeWorld world;
        // Ready is bypassed, so no flee order is queued. That is a failure, unlike an order whose
        // markers are all out of reach.
        world.map.Load(world.level);
        PickRig rig;
        rig.StandOn(world.map, world.ids[5]);
        AIActionPickFleePosition step;
        EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kFailed);
    }
}

TEST(AIActionPickWanderPosition, AReachedMarkerIsLeftForAnotherAndAFarOneIsKept)
{
    FleeWorld world;
    world.map.Load(world.level);
    PickRig rig;
    rig.StandOn(world.map, world.ids[0]);
    AIWaypointRef area = rig.individual->GetAreaOfOperation();
    // The range has to take in the far end of the corridor, or the east marker could not be picked
    // from the west end.
    area.SetRange(300);
    rig.individual->SetAreaOfOperation(area);
    AIActionPickWanderPosition step;
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kFailed) << "no wander markers";

    rig.individual->AddWanderMarker(world.west.Get());
    rig.individual->AddWanderMarker(world.east.Get());
    // Index 0 is the west marker, on whose waypoint the individual already stands. With just two
    // markers the next choice can only be index 1, which keeps the result predictable.
    rig.individual->SetWanderIndex(0);
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
    EXPECT_EQ(rig.individual->GetWanderIndex(), 1) << "the west marker is reached: the only other one";
    EXPECT_EQ(rig.individual->GetMoveTargetWaypoint(), world.ids[10]);

    // Overwrites the target left by the previous Init, so finding ids[10] again proves that the
    // kept marker was set anew.
    rig.individual->SetMoveWaypoint(world.ids[3], AIPosture::Any());
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
    EXPECT_EQ(rig.individual->GetWanderIndex(), 1) << "the east marker is still far: kept";
    EXPECT_EQ(rig.individual->GetMoveTargetWaypoint(), world.ids[10]);
    EXPECT_EQ(step.Update(*rig.individual, AITimeSlice()), AIAction::kDone);
}

TEST(AIActionPickFallbackPosition, FallsBackAlongThePathToTheRallyWaypoint)
{
    FleeWorld world;
    world.map.Load(world.level);
    PickRig rig;
    rig.StandOn(world.map, world.ids[5]);
    AIWaypointRef area = rig.individual->GetAreaOfOperation();
    area.SetRange(300);
    rig.individual->SetAreaOfOperation(area);
    AIActionPickFallbackPosition step;
    // Clears the rally waypoint explicitly, so the failure does not depend on what a new
    // individual starts with.
    rig.individual->SetRallyWaypoint(kNone);
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kFailed) << "no rally waypoint";
    rig.individual->SetRallyWaypoint(world.ids[0]);
    EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
    // 5 m along is 50 cost units: past the second link, at x = -6; cover is searched within 30 of it.
    EXPECT_LE(rig.individual->GetMoveTargetPosition().x, -4.0f);
    // Waypoints are 20 units apart, so a search of 30 around x = -6 reaches one neighbour on each
    // side but not two. That leaves -8, -6 and -4 as possible targets, which are exactly the
    // bounds checked.
    EXPECT_GE(rig.individual->GetMoveTargetPosition().x, -8.0f);
}

} // namespace
