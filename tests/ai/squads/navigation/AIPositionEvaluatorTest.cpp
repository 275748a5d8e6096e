/*
 * Checks the scores and the order that AIPositionEvaluator::Evaluate gives to waypoints, partly on
 * fixture levels and partly on small navigations made by hand. Graph gathers waypoints, links and
 * visibility bytes, turns them into navigation text and loads that into a NavigationTestLevel. A
 * query and its weights then go through the local Evaluate, which copies the result into an Answer
 * for lookup by waypoint id. The evaluator is handed neither terrain nor collision world, so the
 * level, its claims and any walls must be in place before the call. Many cases use weights that
 * differ from each other, so an expected sum shows which criteria added to it.
 */
#include "ai/squads/navigation/AIPositionEvaluator.h"

#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointBuffer.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/GlobalContext.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"
#include "tests/support/Held.h"
#include "tools/navbuild/NavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace
{

using W = AIPositionWeights;
using Q = AIPositionQuery;

// A navigation made in the test: waypoints where they are wanted, links of the costs wanted (both ways), and the
// visibility bytes set by hand (0: nothing seen anywhere).
struct Graph
{
    // Returns the index of the new waypoint, which is its id in all later calls. The lists in data
    // run parallel by that index, so each must grow by one entry here; leaving one out would shift
    // or cut off its data for later waypoints.
    uint16_t Add(float x, float y, uint8_t flags = 0)
    {
        navbuild::NavWaypoint waypoint;
        waypoint.mX = x;
        waypoint.mY = y;
        waypoint.mFlags = flags;
        waypoint.mRadius64 = 64;
        data.mWaypoints.push_back(waypoint);
        data.mLinks.emplace_back();
        data.mCosts.emplace_back();
        data.mVisibility.push_back({});
        data.mTactical[0].push_back({});
        data.mTactical[1].push_back({});
        data.mAreaMap.push_back(255);
        return static_cast<uint16_t>(data.mWaypoints.size() - 1);
    }
    // The cost is a byte, so 255 is the largest. Most tests use ten times the distance, as in 1.6
    // units for 16, but nothing here ties the cost to the positions.
    void Link(uint16_t a, uint16_t b, uint8_t cost)
    {
        Half(a, b, cost);
        Half(b, a, cost);
    }
    // Keeps the links of a sorted by id, whatever order they are added in, and puts the cost at
    // the same index in the cost list. With links {1, 3}, adding 2 gives position 1 in both lists.
    void Half(uint16_t a, uint16_t b, uint8_t cost)
    {
        std::vector<uint16_t>& ids = data.mLinks[a];
        // Kept as an offset and not as an iterator, because the insert below invalidates iterators
        // into ids and the cost list needs the same position.
        const size_t at = static_cast<size_t>(std::lower_bound(ids.begin(), ids.end(), b) - ids.begin());
        ids.insert(ids.begin() + static_cast<long>(at), b);
        data.mCosts[a].insert(data.mCosts[a].begin() + static_cast<long>(at), cost);
    }
    // Writes out data as it stands now, so visibility and tactical values must be set before this
    // call; later changes to data do not reach the level. The ASSERT macros need a void function
    // and return only from this one, so a caller carries on after a failure.
    void Load(NavigationTestLevel& level)
    {
        navbuild::NavMap map;
        map.mName = "Made";
        ASSERT_TRUE(level.LoadText(navbuild::WriteNavText(map, data)));
        ASSERT_TRUE(level.Terrain().HasNavigation());
    }

    navbuild::NavData data;
};

// The scores of the answer by waypoint, and the answer's order.
struct Answer
{
    int count = 0;
    std::vector<AIWaypointScore> entries;
    std::map<uint16_t, int> scores;

    bool Has(uint16_t id) const { return scores.count(id) != 0; }
    // Gives -1 for a waypoint that was not offered. Real scores run from 0 to 65535, so the tests
    // can tell "absent" from "offered with a score of 0".
    int Score(uint16_t id) const
    {
        const auto found = scores.find(id);
        return found == scores.end() ? -1 : found->second;
    }
};

// The entries are copied because the buffer lives only as long as this call. Their order is kept
// as the evaluator wrote it, best first.
Answer Evaluate(const Q& query, const W& weights)
{
    AIWaypointBuffer buffer;
    Answer answer;
    answer.count = AIPositionEvaluator::Evaluate(query, weights, buffer.GetScores());
    for (int i = 0; i < answer.count; ++i)
    {
        answer.entries.push_back(buffer.GetScores()[i]);
        answer.scores[buffer.GetScores()[i].mId] = buffer.GetScores()[i].mValue;
    }
    return answer;
}

// The range is a path length in link costs, not a distance: over links of 20, a range of 40
// reaches two links out. A range of 0 leaves the centre as the only candidate.
Q Around(uint16_t centre, int32_t range, uint32_t flags = 0)
{
    Q query;
    query.mRegion = AIWaypointRef(centre, range);
    query.mFlags = flags;
    return query;
}

TEST(AIPositionEvaluator, ARegionWithoutCentreOrANavigationAnswersNothing)
{
    W weights;
    // Has to run before the level below is made, since the evaluator finds the terrain without
    // being given it.
    EXPECT_EQ(Evaluate(Around(0, 100), weights).count, 0) << "no terrain manager";
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadFixture("grid3x3"));
    EXPECT_EQ(Evaluate(Q(), weights).count, 0);
    // A null destination also gives 0. The same region answers 9 on the next line, so the zeros
    // above come from the missing parts and not from an empty region.
    EXPECT_EQ(AIPositionEvaluator::Evaluate(Around(0, 100), weights, nullptr), 0);
    EXPECT_EQ(Evaluate(Around(0, 100), weights).count, 9);
}

// The expected scores follow (range - length) x ((weight x 256) / range) >> 8. For range 32 and
// weight 64 the factor is 512, so length 15 gives 17 x 512 >> 8 = 34. For range 30 and weight 50
// it is 426, so the centre gets 30 x 426 >> 8 = 49 and not 50.
TEST(AIPositionEvaluator, ClosenessScalesThePathLengthDownToTheRange)
{
    // A centre with links of 16, 32 and 15.
    Graph graph;
    const uint16_t centre = graph.Add(0, 0);
    const uint16_t at16 = graph.Add(1.6f, 0);
    const uint16_t at32 = graph.Add(0, 3.2f);
    const uint16_t at15 = graph.Add(-1.5f, 0);
    graph.Link(centre, at16, 16);
    graph.Link(centre, at32, 32);
    graph.Link(centre, at15, 15);
    NavigationTestLevel level;
    graph.Load(level);
    struct Case
    {
        int32_t range, weight;
        int centre, at16, at32, at15;
    };
    const Case cases[] = {
        {32, 64, 64, 32, 0, 34},
        // The integer steps lose a little: (50 x 256) / 30 = 426.
        {30, 50, 49, 23, -1, 24},
        // A range of 0 counts as 1.
        {0, 64, 64, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "range " << c.range << ", weight " << c.weight);
        W weights;
        weights[W::kCloseness] = c.weight;
        const Answer answer = Evaluate(Around(centre, c.range, Q::kCloseness), weights);
        EXPECT_EQ(answer.Score(centre), c.centre);
        EXPECT_EQ(answer.Score(at16), c.at16);
        EXPECT_EQ(answer.Score(at32), c.at32);
        EXPECT_EQ(answer.Score(at15), c.at15);
    }
    // Without the flag the path lengths are not kept: every score starts at 0.
    const Answer plain = Evaluate(Around(centre, 32), W());
    // A score of 0 and not -1 also shows that a path length equal to the range still lies inside
    // the region.
    EXPECT_EQ(plain.Score(at32), 0);
}

// A claim removes a waypoint only for a querier whose origin matches it: the group-1 querier loses
// 4 and 5 but is still offered 6. The keep waypoint is let through its claim, while excluded ids
// go even where no claim applies.
TEST(AIPositionEvaluator, ClaimedAndExcludedWaypointsAreNotOffered)
{
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadFixture("grid3x3"));
    AIWaypointClaims& claims = *level.Terrain().GetClaims();
    // Waypoints 4 and 5 held by a group-1 claimer, 6 by a group-0 one.
    const uint16_t group1[] = {4, 5};
    claims.MarkWaypoints(AIWaypointClaims::MakeClaimMask(1, 1), group1, 2);
    const uint16_t group0 = 6;
    claims.MarkWaypoints(AIWaypointClaims::MakeClaimMask(0, 1), &group0, 1);
    struct Case
    {
        const char* name;
        int32_t group;
        uint16_t keep;
        std::vector<uint16_t> excluded;
        std::vector<uint16_t> absent;
    };
    const Case cases[] = {
        {"no claim mask removes nothing", -1, 65535, {}, {}},
        {"a group-1 querier loses the group-1 claims", 1, 65535, {}, {4, 5}},
        {"the keep waypoint survives", 1, 5, {}, {4}},
        {"a group-0 querier loses its own group's claim", 0, 65535, {}, {6}},
        {"excluded waypoints go whatever the claims", -1, 65535, {0, 8, 3}, {0, 3, 8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Q query = Around(0, 1000);
        query.mKeepWaypoint = c.keep;
        for (uint16_t id : c.excluded)
        {
            query.mExcluded.Add(id);
        }
        W weights;
        weights.SetOrigin(c.group, 1);
        const Answer answer = Evaluate(query, weights);
        // The count makes sure that nothing beyond the listed ids is missing; the loop below only
        // looks at those that should be.
        EXPECT_EQ(answer.count, 9 - static_cast<int>(c.absent.size()));
        for (uint16_t id : c.absent)
        {
            EXPECT_FALSE(answer.Has(id)) << id;
        }
    }
}

TEST(AIPositionEvaluator, TiesGoToTheHigherIdAndTheTargetCapsTheCandidates)
{
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadFixture("field40"));
    const int all = Evaluate(Around(0, 100000), W()).count;
    // Guards the last check: with no more waypoints than the cap, the capped query would show
    // nothing about capping.
    ASSERT_GT(all, AIPositionEvaluator::kMaxTargetCandidates);
    const Answer answer = Evaluate(Around(0, 100000), W());
    for (int i = 1; i < answer.count; ++i)
    {
        ASSERT_GT(answer.entries[size_t(i) - 1].mId, answer.entries[size_t(i)].mId) << "all scores are 0";
    }
    Q target = Around(0, 100000);
    target.SetTarget(Vector3(0, 0, 0), 65535);
    EXPECT_EQ(Evaluate(target, W()).count, AIPositionEvaluator::kMaxTargetCandidates);
}

// With a total of 9000 and a step of 1000 there are m = 9 steps, and f is the distance divided by
// the radius. The waypoint 2 from the centre of the area of radius 4 has f = 0.5, so k = 4 and a
// score of 4000; the one on the rim has k = 8, and the one at 6 lies outside and takes all 9.
TEST(AIPositionEvaluator, DangerAreasScoreByTheNearestAreaInSteps)
{
    Graph graph;
    const uint16_t centre = graph.Add(0, 0);
    const uint16_t half = graph.Add(2, 0);
    const uint16_t rim = graph.Add(0, 4);
    const uint16_t outside = graph.Add(-6, 0);
    graph.Link(centre, half, 20);
    graph.Link(centre, rim, 40);
    graph.Link(centre, outside, 60);
    NavigationTestLevel level;
    graph.Load(level);
    // Both areas are held outside the loop, so they outlive each query that points to them. This
    // one keeps its default position, the origin, where the centre waypoint stands.
    Counted<AIDangerArea> area(new AIDangerArea());
    area->mRadius = 4.0f;
    Counted<AIDangerArea> flat(new AIDangerArea());
    flat->mPosition = Vector3(-6, 0, 0);
    flat->mRadius = 0.0f;
    struct Case
    {
        const char* name;
        int32_t total, step;
        int centre, half, rim, outside;
    };
    const Case cases[] = {
        // m = 9: k = round(f x 8), at most 8; outside every area k = m.
        {"steps of 1000", 9000, 1000, 0, 4000, 8000, 9000},
        {"a step of 0 adds nothing", 9000, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Q query = Around(centre, 1000);
        query.AddDangerArea(area.Get());
        // An area without a radius is passed over, though a candidate stands at its centre.
        query.AddDangerArea(flat.Get());
        W weights;
        weights.SetDangerWeights(c.total, c.step);
        const Answer answer = Evaluate(query, weights);
        EXPECT_EQ(answer.Score(centre), c.centre);
        EXPECT_EQ(answer.Score(half), c.half);
        EXPECT_EQ(answer.Score(rim), c.rim);
        EXPECT_EQ(answer.Score(outside), c.outside);
    }
}

// Two waypoints 10 apart along +x: the candidate c looks along sector 0 towards the target waypoint t, which looks
// back along sector 8. The range code of 10 is 2.
struct Pair
{
    // up: what c sees along +y.
    Pair(uint8_t here, uint8_t back, uint8_t up = 0)
    {
        // The order of the two Add calls makes c waypoint 0 and t waypoint 1; the threat cases
        // below rely on it when they name waypoint 1.
        c = graph.Add(0, 0);
        t = graph.Add(10, 0);
        graph.Link(c, t, 100);
        graph.data.mVisibility[c][0] = here;
        graph.data.mVisibility[c][4] = up;
        graph.data.mVisibility[t][8] = back;
        // Comes last, since the visibility bytes set above are only read while the level is
        // loaded.
        graph.Load(level);
    }
    // The candidate alone: the target out of the region.
    Answer Score(Q query, const W& weights) const
    {
        // Overrides any region in the query, so tests need not set one. Taking the query by value
        // keeps the caller's own unchanged.
        query.mRegion = AIWaypointRef(c, 0);
        return Evaluate(query, weights);
    }

    Graph graph;
    NavigationTestLevel level;
    uint16_t c = 0;
    uint16_t t = 0;
};

// Packs three range codes: a in bits 0 to 2, b in bits 3 to 5 and c in bits 6 and 7. Byte(3, 3, 2)
// is 3 + 24 + 128 = 155. Nothing is masked, so a or b above 7 would run into the next field.
constexpr uint8_t Byte(int a, int b, int c)
{
    return static_cast<uint8_t>(a | b << 3 | c << 6);
}

// The grades follow from range code 2 for the 10 units between c and t. Byte(3, 3, 0) has B - C =
// 3, which reaches: grade 0. Byte(3, 3, 2) has B - C = 1, too short, but B = 3: grade 1. Byte(3,
// 1, 0) reaches with A alone: grade 2. In Byte(1, 1, 0) not even A does: grade 3.
TEST(AIPositionEvaluator, VisibilityOfTheTargetByGrade)
{
    struct Case
    {
        const char* name;
        uint8_t here, back;
        int grade;
    };
    // The grades of c seeing t: 0 lying (B - C reaches), 1 crouching, 2 standing, 3 not at all or not seen back.
    const Case cases[] = {
        {"grade 0", Byte(3, 3, 0), Byte(3, 3, 0), 0},       {"grade 1", Byte(3, 3, 2), Byte(3, 3, 0), 1},
        {"grade 2", Byte(3, 1, 0), Byte(3, 3, 0), 2},       {"grade 3", Byte(1, 1, 0), Byte(3, 3, 0), 3},
        {"not seen back", Byte(3, 3, 0), Byte(0, 0, 0), 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new pair for each case, because the bytes become part of the level when it is loaded.
        Pair pair(c.here, c.back);
        W weights;
        // The weights are passed from the worst grade to the best: 300 for grade 3, 200 for grade
        // 2 and 100 for grade 1. Grade 0 has no weight and adds nothing.
        weights.SetVisibilityWeights(300, 200, 100);
        Q query;
        // Assigned before SetTarget, which adds the target's flag 0x8 to mFlags. A plain
        // assignment after it drops that bit again, and the last check of the loop uses just this.
        query.mFlags = Q::kViewOfTarget;
        query.SetTarget(Vector3(10, 0, 0), pair.t);
        const int byGrade[4] = {0, 100, 200, 300};
        EXPECT_EQ(pair.Score(query, weights).Score(pair.c), byGrade[c.grade]);
        // Without a target waypoint the candidate's own byte decides: not seen back does not count then.
        query.mTargetWaypoint = 65535;
        const int own = c.grade == 3 && c.back == Byte(0, 0, 0) ? 0 : byGrade[c.grade];
        EXPECT_EQ(pair.Score(query, weights).Score(pair.c), own);
        // Without flag 0x8 no target-relative criterion runs.
        query.mFlags = Q::kViewOfTarget;
        EXPECT_EQ(pair.Score(query, weights).Score(pair.c), 0);
    }
}

// In mode 0 grade 1 earns b and grade 2 earns a; mode 1 swaps the two; in mode 2 grade 0 earns a.
// Byte(3, 1, 1) in mode 0 is grade 2 because only A reaches code 2, so it gets 50, and its B equal
// to C adds the cover weight for 57.
TEST(AIPositionEvaluator, TargetViewDependsOnTheViewModeAndLowCover)
{
    struct Case
    {
        int32_t mode;
        uint8_t here;
        int expected;
    };
    // Weights a 50, b 20, cover 7; c has low cover towards the target when A is 0 in sector 0, which also makes the
    // grade 3 there (so low cover is only seen with a standing view elsewhere: B equal to C).
    const Case cases[] = {
        {0, Byte(3, 3, 0), 0},  {0, Byte(3, 3, 2), 20},     {0, Byte(3, 1, 0), 50},     {1, Byte(3, 3, 0), 0},
        {1, Byte(3, 3, 2), 50}, {1, Byte(3, 1, 0), 20},     {2, Byte(3, 3, 0), 50},     {2, Byte(3, 1, 0), 20},
        {2, Byte(1, 1, 0), 0},  {0, Byte(3, 1, 1), 50 + 7}, {2, Byte(3, 2, 2), 20 + 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", byte " << int(c.here));
        Pair pair(c.here, Byte(3, 3, 0));
        W weights;
        weights.SetTargetViewWeights(50, 20, 7);
        Q query;
        query.mFlags = Q::kTargetView;
        query.mViewMode = c.mode;
        query.SetTarget(Vector3(10, 0, 0), pair.t);
        EXPECT_EQ(pair.Score(query, weights).Score(pair.c), c.expected);
    }
}

TEST(AIPositionEvaluator, SeenByTargetAndThreats)
{
    // t sees c (its sector 8 byte) at each grade; c's own byte sees t lying down.
    struct Case
    {
        uint8_t tSees;
        int seen, threats;
    };
    // Seen weights 0: 40, 1: 30, 2: 20; threats: hidden from all 500, from some 300, no partial view +9.
    const Case cases[] = {
        {Byte(3, 3, 0), 40, 0},
        {Byte(3, 3, 2), 30, 0},
        {Byte(3, 1, 0), 20, 0},
        {Byte(0, 0, 0), 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.tSees));
        Pair pair(Byte(3, 3, 0), c.tSees);
        W weights;
        // Mind the order of the arguments: grade 0, then grade 2, then grade 1.
        weights.SetSeenByTargetWeights(40, 20, 30);
        Q query;
        query.mFlags = Q::kSeenByTarget;
        query.SetTarget(Vector3(10, 0, 0), pair.t);
        EXPECT_EQ(pair.Score(query, weights).Score(pair.c), c.seen);
    }
    struct ThreatCase
    {
        const char* name;
        uint8_t here;
        // Waypoint ids of the threats: 65535 means none, 1 is the pair's t. All of them stand at
        // t's position, so c looks at each along sector 0.
        std::vector<uint16_t> waypoints;
        int expected;
    };
    // A threat at t's place without a waypoint is judged by c's byte alone; with t's waypoint by the grade.
    const ThreatCase threats[] = {
        {"seen lying by the only threat", Byte(3, 3, 0), {65535}, 0},
        {"seen standing: partial", Byte(3, 1, 0), {65535}, 500},
        {"not seen at all", Byte(1, 1, 0), {65535}, 509},
        {"three threats all see c lying", Byte(3, 3, 0), {65535, 65535, 1}, 0},
        {"graded: lying view lowers h", Byte(3, 3, 0), {1}, 0},
        {"graded: crouching view is partial", Byte(3, 3, 2), {1}, 500},
    };
    for (const ThreatCase& c : threats)
    {
        SCOPED_TRACE(c.name);
        Pair pair(c.here, Byte(3, 3, 0));
        W weights;
        // A threat that sees c lying does not count as hidden from. If none does, c gets 500; if
        // only some do, 300; if all do, nothing. The 9 comes on top only when no threat has a
        // partial view, crouching or standing: 500 + 9 = 509 when c is not seen at all.
        weights.SetThreatWeights(500, 300, 9);
        Q query;
        query.mFlags = Q::kThreats;
        for (uint16_t waypoint : c.waypoints)
        {
            query.AddThreat(Vector3(10, 0, 0), waypoint);
        }
        EXPECT_EQ(pair.Score(query, weights).Score(pair.c), c.expected);
    }
    // Three threats, one sees c lying (h = 2 of 3): hidden from some, and one of the others sees it standing.
    Pair pair(Byte(3, 1, 0), Byte(3, 3, 0), Byte(3, 3, 0));
    W weights;
    weights.SetThreatWeights(500, 300, 9);
    Q query = Around(pair.c, 0, Q::kThreats);
    // This threat looks along sector 4 and sees c lying. The next, along sector 0, sees it
    // standing, which withholds the 9. The third lies along sector 8, whose byte was left at 0, so
    // it sees nothing.
    query.AddThreat(Vector3(0, 10, 0), 65535);
    query.AddThreat(Vector3(10, 0, 0), 65535);
    query.AddThreat(Vector3(-10, 0, 0), 65535);
    EXPECT_EQ(Evaluate(query, weights).Score(pair.c), 300);
}

// With bands 4, 10 and 20 and weight 100, the distance 2 gives 2 / 4 = 50, 6 gives the full 100,
// 12 gives (20 - 12) / (20 - 10) = 80 and 15 gives 50. The bonus does not depend on the band: with
// radii 4, 12, 12 the candidate at 15 gets 5 and nothing else.
TEST(AIPositionEvaluator, RangeBandScoresTheDistanceToTheTarget)
{
    Graph graph;
    // Candidates at 2, 6, 12, 15 and 30 from the target at the origin; the querier at (0, 20).
    const uint16_t ids[] = {graph.Add(2, 0), graph.Add(6, 0), graph.Add(12, 0), graph.Add(0, 15), graph.Add(30, 0)};
    // Joins every candidate to the first, to bring them all into the region. The flat cost of 50
    // does not fit the positions, and need not: the band measures the straight distance to the
    // target.
    for (uint16_t id : ids)
    {
        if (id != ids[0])
        {
            graph.Link(ids[0], id, 50);
        }
    }
    NavigationTestLevel level;
    graph.Load(level);
    struct Case
    {
        const char* name;
        float r1, r2, r3;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // Inside r1 a part of the weight, to r2 all of it, falling to r3; the near-side bonus 5 where the querier is
        // no nearer than the target (only the candidate at (0, 15)).

        {"bands 4, 10, 20", 4, 10, 20, {50, 100, 80, 50 + 5, 0}},
        {"equal outer radii: a candidate on them gets nothing", 4, 12, 12, {50, 100, 0, 5, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Q query = Around(ids[0], 1000);
        query.SetTarget(Vector3(0, 0, 0), 65535);
        query.SetRangeBand(Vector3(0, 20, 0), c.r1, c.r2, c.r3);
        W weights;
        weights.SetRangeBandWeights(5, 100);
        const Answer answer = Evaluate(query, weights);
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ(answer.Score(ids[i]), c.expected[i]) << "candidate " << i;
        }
    }
}

TEST(AIPositionEvaluator, CriteriaWithoutATarget)
{
    Graph graph;
    const uint16_t plain = graph.Add(0, 0);
    const uint16_t marked = graph.Add(2, 0, AIWaypoint::kFlagNotOffered);
    const uint16_t anchor = graph.Add(0, 10);
    graph.Link(plain, marked, 20);
    graph.Link(plain, anchor, 100);
    // plain sees 20 along +y (code 3: range 20), marked nothing.
    graph.data.mVisibility[plain][4] = Byte(3, 1, 0);
    NavigationTestLevel level;
    graph.Load(level);
    const uint16_t claimed = marked;
    // The claim shares the querier's group 2 in the first case, but its second value is 4 against
    // the querier's 1. So the waypoint stays on offer with a score of 0 and loses only the bonus
    // for being unclaimed.
    level.Terrain().GetClaims()->MarkWaypoints(AIWaypointClaims::MakeClaimMask(2, 4), &claimed, 1);
    struct Case
    {
        const char* name;
        uint32_t flags;
        // A plain function pointer, so the lambdas cannot capture the ids above and write them as
        // numbers. Waypoint 2 in the cases is anchor, the third one added; reordering the Add
        // calls would break them.
        void (*set)(Q&, W&);
        int plain, marked, anchor;
    };
    const Case cases[] = {
        {"unclaimed", Q::kUnclaimed, [](Q&, W& w) { w.SetOrigin(2, 1), w[W::kUnclaimedBonus] = 7; }, 7, 0, 7},
        {"flag byte", Q::kFlagByte, [](Q&, W& w) { w[W::kFlagByteBonus] = 3; }, 3, 0, 3},
        {"facing", Q::kFacing, [](Q&, W& w) { w[W::kFacing] = 2; }, 40, 0, 0},
        // d = trunc(distance x 2): 20, 20 (10.2 to the anchor is 20.39...), 0; range 40, weight 80: (40 - d) x 512
        // >> 8.
        {"anchor", 0,
         [](Q& q, W& w)
         {
             q.SetAnchorWaypoint(2);
             w.SetAnchorWeights(80, 40);
         },
         40, 40, 80},
        {"an anchor range of 0 adds nothing", 0,
         [](Q& q, W& w)
         {
             q.SetAnchorWaypoint(2);
             // Even the anchor itself, at distance 0, gets nothing here, so the weight is not
             // handed out when the range is 0.
             w.SetAnchorWeights(80, 0);
         },
         0, 0, 0},
        {"capsules", 0,
         [](Q& q, W& w)
         {
             // A candidate earns a capsule's weight by standing outside it. plain is inside this
             // flagged one and keeps only the 1, marked is inside the unflagged one and keeps only
             // the 100, and anchor is outside both: 101.
             q.AddCapsule(AICapsule(Vector3(0, 0, 0), Vector3(0, 1, 0), 1, 1), 1);
             q.AddCapsule(AICapsule(Vector3(2, 0, 0), Vector3(2, 0, 0), 0.5f, 0.5f), 0);
             w[W::kCapsuleFlagged] = 100;
             w[W::kCapsuleUnflagged] = 1;
         },
         1, 100, 101},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Q query = Around(plain, 1000, c.flags);
        W weights;
        c.set(query, weights);
        const Answer answer = Evaluate(query, weights);
        EXPECT_EQ(answer.Score(plain), c.plain);
        EXPECT_EQ(answer.Score(marked), c.marked);
        EXPECT_EQ(answer.Score(anchor), c.anchor);
    }
}

TEST(AIPositionEvaluator, SumsHoldAtTheEndsOfTheScoreInsteadOfWrapping)
{
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadFixture("grid3x3"));
    const uint16_t low = 3;
    level.Terrain().GetClaims()->MarkWaypoints(AIWaypointClaims::MakeClaimMask(0, 4), &low, 1);
    Q query = Around(4, 1000, Q::kUnclaimed | Q::kFlagByte);
    W weights;
    // Group 0 as in the claim above, but with 2 against its 4, so waypoint 3 remains a candidate
    // and merely misses the bonus for unclaimed waypoints.
    weights.SetOrigin(0, 2);
    // Everyone but waypoint 3 gets 70000: 4464 had the sum wrapped, below waypoint 3's 40000.
    weights[W::kUnclaimedBonus] = 30000;
    weights[W::kFlagByteBonus] = 40000;
    Answer answer = Evaluate(query, weights);
    EXPECT_EQ(answer.Score(4), 65535);
    EXPECT_EQ(answer.Score(low), 40000);
    EXPECT_EQ(answer.entries.back().mId, low);
    // Below 0 a score holds at 0 instead of wrapping to the top.
    weights[W::kUnclaimedBonus] = -50000;
    answer = Evaluate(query, weights);
    // The sum is 40000 - 50000 = -10000. Waypoint 3, which the negative weight does not touch,
    // still has 40000 and moves from last place to first.
    EXPECT_EQ(answer.Score(4), 0);
    EXPECT_EQ(answer.entries.front().mId, low);
}

// A box of the default collision group, in a collision world current while it lives.
struct Walls
{
    // Puts the world into the global context, where sight lines look for it. A Walls object must
    // therefore be alive during Evaluate, and one made while another lives hides that one until it
    // ends.
    explicit Walls(const Box& box)
    {
        mBox->SetLocalBounds(box);
        mInstance->SetResource(mBox.Get(), kAttributeReasonDefault);
        mInstance->SetLocalTransform(Matrix4x4::Identity);
        mInstance->SetChanged();
        mWorld->Add(mInstance.Get());
        mSaved = gGlobalContext.mCollisionInterface;
        gGlobalContext.mCollisionInterface = mWorld.Get();
    }
    ~Walls()
    {
        // The former world is put back before this one is taken apart, so the global pointer never
        // refers to a world that is going away.
        gGlobalContext.mCollisionInterface = mSaved;
        mWorld->Remove(mInstance.Get());
    }

    // Declared first and so destroyed last, after the instance and the box that were used in it.
    Held<CollisionWorld> mWorld{new CollisionWorld()};
    Held<CollisionResourceBox> mBox{new CollisionResourceBox()};
    Held<CollisionInstance> mInstance{new CollisionInstance()};
    CollisionInterface* mSaved = nullptr;
};

// Each score is the weight 2 times the squared distance from the sight point: 1 for near and 36
// for open. A hidden waypoint counts as 256, and so does one beyond the far limit, though no wall
// stands between the origin and (0, -20): 2 x 256 = 512 for both.
TEST(AIPositionEvaluator, OutOfSightCastsOnlyBetweenTheNearAndFarLimits)
{
    Graph graph;
    const uint16_t near = graph.Add(1, 0);
    const uint16_t behind = graph.Add(6, 0);
    const uint16_t open = graph.Add(0, 6);
    const uint16_t far = graph.Add(0, -20);
    graph.Link(near, behind, 50);
    graph.Link(near, open, 60);
    graph.Link(near, far, 210);
    NavigationTestLevel level;
    graph.Load(level);
    // A wall between the sight point at the origin and x = 6; nothing along y.
    Walls walls(Box(Vector3(3, -1, -1), Vector3(4, 1, 2)));
    Q query = Around(near, 1000, Q::kOutOfSight);
    W weights;
    weights[W::kOutOfSight] = 2;
    const Answer answer = Evaluate(query, weights);
    EXPECT_EQ(answer.Score(near), 2) << "within 1.2 the squared distance, no line";
    EXPECT_EQ(answer.Score(behind), 512) << "hidden counts as far";
    EXPECT_EQ(answer.Score(open), 72);
    EXPECT_EQ(answer.Score(far), 512);
}

TEST(AIPositionEvaluator, TargetCoverTacticalValuesAndSpacing)
{
    Graph graph;
    const uint16_t c = graph.Add(0, 0);
    // From here the target at (10, 0) lies about 11.3 degrees below +x, just far enough round to
    // fall into sector 15, which is why n has its cover byte there. Moving n or the target can
    // change the sector.
    const uint16_t n = graph.Add(0, 2);
    graph.Link(c, n, 20);
    // c: cover in sector 2 only; n: cover towards the target (sector 0 from n is 15 ... the target lies along +x).
    for (int s = 0; s < 16; ++s)
    {
        // Fills every sector with an open view first; the cover bytes set after the loop would be
        // overwritten if they came before it.
        graph.data.mVisibility[c][size_t(s)] = Byte(3, 3, 0);
        graph.data.mVisibility[n][size_t(s)] = Byte(3, 3, 0);
    }
    graph.data.mVisibility[c][2] = Byte(0, 3, 0);
    graph.data.mVisibility[n][15] = Byte(3, 0, 0);
    // Tactical values are halved before weighting. Group 0 reads the first table instead, where
    // 200 >> 1 = 100 and a weight of 3 gives 300.
    graph.data.mTactical[1][c][0] = 9;
    graph.data.mTactical[0][c][0] = 200;
    NavigationTestLevel level;
    graph.Load(level);
    struct Case
    {
        const char* name;
        void (*set)(Q&, W&);
        int expected;
    };
    const Case cases[] = {
        // Claim group -1 reads the second table: 9 >> 1 = 4.
        {"tactical value of group -1", [](Q& q, W& w) { q.mFlags |= Q::kTacticalValue, w[W::kTacticalValue] = 3; }, 12},
        {"tactical value of group 0",
         [](Q& q, W& w)
         {
             q.mFlags |= Q::kTacticalValue;
             w.SetOrigin(0, 1);
             w[W::kTacticalValue] = 3;
         },
         300},
        {"neighbour cover", [](Q& q, W& w) { q.mFlags |= Q::kNeighbourCover, w[W::kNeighbourCover] = 11; }, 11},
        {"cover sector 2 relative to the target", [](Q& q, W& w) { q.SetCoverSector(2), w[W::kCoverSectors] = 5; }, 5},
        {"no cover in sector 3", [](Q& q, W& w) { q.SetCoverSector(3), w[W::kCoverSectors] = 5; }, 0},
        // Spacing: the other position 1.5 ahead along the direction to the target: v = 1.5.
        {"spacing", [](Q& q, W& w) { q.mSpacingPositions.Add(Vector3(-1.5f, 7, 0)), w[W::kSpacing] = 10; }, 15},
        {"no spacing positions, no spacing criterion", [](Q&, W& w) { w[W::kSpacing] = 10; }, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Only c is scored. The neighbour cover case still finds n through the link, although n
        // lies outside the region.
        Q query = Around(c, 0);
        query.SetTarget(Vector3(10, 0, 0), 65535);
        W weights;
        // Runs after SetTarget, so the cases that need a flag add it with |= and do not wipe out
        // the target's bit.
        k.set(query, weights);
        EXPECT_EQ(Evaluate(query, weights).Score(c), k.expected);
    }
}

// Random queries have no expected scores to compare with, so this checks rules that must hold for
// every one of them: strictly falling order, and no claimed waypoint apart from the one to keep.
// The fixed seed repeats the same numbers on every run.
TEST(AIPositionEvaluator, SeededQueriesAnswerSortedWithoutClaimedWaypoints)
{
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadFixture("field40"));
    AITerrainManager& terrain = level.Terrain();
    const int n = terrain.GetWaypointCount();
    std::mt19937 random(79);
    for (int run = 0; run < 40; ++run)
    {
        SCOPED_TRACE(run);
        std::vector<uint16_t> claimed;
        for (int k = 0; k < 30; ++k)
        {
            claimed.push_back(static_cast<uint16_t>(random() % uint32_t(n)));
        }
        terrain.GetClaims()->MarkWaypoints(AIWaypointClaims::MakeClaimMask(1, 1), claimed.data(),
                                           static_cast<int>(claimed.size()));
        Q query = Around(static_cast<uint16_t>(random() % uint32_t(n)), int32_t(random() % 400),
                         (random() & 0xFFFFu) | Q::kCloseness);
        // The keep waypoint is a claimed one on purpose. It may appear in the answer but need not,
        // since it can lie outside the region.
        query.mKeepWaypoint = claimed[0];
        query.SetTarget(terrain.GetGrid()->Get(int(random() % uint32_t(n))).GetPosition(),
                        random() % 2 != 0 ? static_cast<uint16_t>(random() % uint32_t(n)) : uint16_t(65535));
        query.AddThreat(Vector3(float(random() % 80), float(random() % 80), 0), 65535);
        query.SetRangeBand(Vector3(10, 10, 0), 5, 15, 30);
        W weights;
        weights.SetOrigin(1, 1);
        // Starts at word 2 so that the first two words keep what they hold. The weights run from
        // -500 to 1500, so sums can also fall below 0.
        for (int word = 2; word < W::kWordCount; ++word)
        {
            weights[word] = int32_t(random() % 2001) - 500;
        }
        const Answer answer = Evaluate(query, weights);
        for (int i = 1; i < answer.count; ++i)
        {
            const AIWaypointScore& a = answer.entries[size_t(i) - 1];
            const AIWaypointScore& b = answer.entries[size_t(i)];
            // Value and id are joined into one key, the value in the upper half: a higher score
            // comes first and a tie goes to the higher id. Being strictly greater also rules out
            // the same entry twice. The cast to uint32_t comes before the shift because a value of
            // 32768 or more would not fit a signed int.
            ASSERT_GT(uint32_t(a.mValue) << 16 | a.mId, uint32_t(b.mValue) << 16 | b.mId);
        }
        for (uint16_t id : claimed)
        {
            EXPECT_TRUE(id == query.mKeepWaypoint || !answer.Has(id)) << id;
        }
        // The level and its claims are shared by all 40 runs. Without this the claims would pile
        // up, and later runs would have fewer and fewer waypoints left to sort.
        terrain.GetClaims()->UnmarkWaypoints(AIWaypointClaims::MakeClaimMask(1, 1), claimed.data(),
                                             static_cast<int>(claimed.size()));
    }
}

} // namespace
