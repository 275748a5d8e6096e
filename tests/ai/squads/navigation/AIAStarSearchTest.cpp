/*
 * Runs the waypoint path search on small named levels and compares its paths, costs and floods
 * with numbers worked out by hand or by a plain Dijkstra. A fixture loads the level and hands out
 * its terrain manager, search and link table; a cost function then prices the links, while a
 * constraint refuses or charges waypoints. GetPathCost gives the length of the links along the
 * chosen path without the penalties, so a penalty shows in which way is taken. The search's nodes
 * stay readable after it returns, and some tests compare them field by field.
 */
#include "ai/squads/navigation/AIAStarSearch.h"

#include "ai/squads/navigation/AIAStarConstraint.h"
#include "ai/squads/navigation/AIAStarCostFn.h"
#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointBuffer.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointRef.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"

#include <gtest/gtest.h>

#include <queue>
#include <random>
#include <vector>

namespace
{

// Owns the level that the references below point into, so it has to outlive every use of them.
struct Fixture
{
    explicit Fixture(const char* name)
    {
        // EXPECT is used because gtest's ASSERT macros return from the function and cannot stand
        // in a constructor. A failed load is reported, but the test body still runs.
        EXPECT_TRUE(mLevel.LoadFixture(name));
        EXPECT_TRUE(mLevel.Terrain().HasNavigation());
    }
    AITerrainManager& Terrain() { return mLevel.Terrain(); }
    // Dereferenced without a null test, like the links below, so both rely on the level having
    // loaded with navigation.
    AIAStarSearch& Search() { return *mLevel.Terrain().GetSearch(); }
    const AIWaypointNeighbors& Links() { return *mLevel.Terrain().GetNeighbors(); }
    uint16_t At(float x, float y) { return mLevel.WaypointAt(x, y); }

    NavigationTestLevel mLevel;
};

// The shortest path's costs, writing down the waypoints in the order they are expanded.
class ExpansionOrder : public AIAStarShortestPathCostFn
{
public:
    using AIAStarShortestPathCostFn::AIAStarShortestPathCostFn;
    uint16_t GetEdgeCost(uint16_t from, uint16_t to, uint16_t linkCost, const AIAStarNode& node) override
    {
        // Expanding a waypoint asks for the cost of several links in a row with the same from, so
        // a run of equal values is written down once.
        if (mExpanded.empty() || mExpanded.back() != from)
        {
            mExpanded.push_back(from);
        }
        // The base's price is passed on unchanged, so recording does not alter the order being
        // recorded.
        return AIAStarShortestPathCostFn::GetEdgeCost(from, to, linkCost, node);
    }
    std::vector<uint16_t> mExpanded;
};

TEST(AIAStarSearch, OnEqualFTheLowerIdIsExpandedFirst)
{
    Fixture grid("grid3x3");
    ExpansionOrder cost(grid.Terrain());
    AIAStarConstraint free;
    uint16_t path[16];
    // From the corner (0, 0) to the far corner: (2, 0) and (0, 2) both have f 20 + 8.
    const int count = grid.Search().FindPath(0, 8, cost, free, grid.Links(), path);
    // The size is asserted first because the next two lines index the vector. Ids run along x, so
    // 1 is (2, 0) and 3 is (0, 2); each is one link of 20 from the start, and 1 has to win the
    // tie.
    ASSERT_GE(cost.mExpanded.size(), 2u);
    EXPECT_EQ(cost.mExpanded[0], 0);
    EXPECT_EQ(cost.mExpanded[1], 1);
    ASSERT_EQ(count, 3) << "the diagonal way";
    EXPECT_EQ(path[0], 0);
    EXPECT_EQ(path[1], 4);
    EXPECT_EQ(path[2], 8);
    // Two diagonal links of 28 make 56, where four straight ones along the edges would make 80.
    EXPECT_EQ(grid.Search().GetPathCost(0, 8, cost, free, grid.Links()), 56);
    // No waypoints are written when the agent is already there, so a count of 0 does not by itself
    // mean that there is no way. The cost tells them apart: 0 here, 32767 for a goal that is
    // refused.
    EXPECT_EQ(grid.Search().FindPath(4, 4, cost, free, grid.Links(), path), 0) << "start is the goal";
    EXPECT_EQ(grid.Search().GetPathCost(4, 4, cost, free, grid.Links()), 0);
    EXPECT_EQ(grid.Search().FindPath(3, 4, cost, free, grid.Links(), path), 2);
    EXPECT_EQ(path[0], 3);
    EXPECT_EQ(path[1], 4);
}

// Crossing the bridge takes two links of 32767: the sums are held at 65535 instead of wrapping round to a cheap path.
TEST(AIAStarSearch, DearLinksStayUsableAndTheirSumsSaturate)
{
    Fixture bridge("bridge");
    AIAStarShortestPathCostFn cost(bridge.Terrain());
    AIAStarConstraint free;
    // A single bridge link costs as much as GetPathCost returns for a refused goal, so the number
    // alone cannot prove a path. That is why the next search checks the count as well.
    EXPECT_EQ(bridge.Search().GetPathCost(bridge.At(2, 2), bridge.At(4, 2), cost, free, bridge.Links()), 32767);
    uint16_t path[64];
    const int count = bridge.Search().FindPath(bridge.At(0, 2), bridge.At(12, 2), cost, free, bridge.Links(), path);
    ASSERT_GT(count, 0) << "the bridge is the only way";
    EXPECT_EQ(path[0], bridge.At(0, 2));
    EXPECT_EQ(path[count - 1], bridge.At(12, 2));
    // The two bridge links make 65534, and the link of 20 that leads up to them would bring the
    // sum to 65554. Wrapped to 16 bits that is 18, cheaper than one ordinary link.
    EXPECT_EQ(bridge.Search().GetPathCost(bridge.At(0, 2), bridge.At(12, 2), cost, free, bridge.Links()), 65535);
    // A flood bounded below the bridge's cost stays on its bank however far the sums would wrap.
    AIWaypointScore scores[64];
    const int reached = bridge.Search().Flood(bridge.At(0, 2), 1000, scores, bridge.Links(), true);
    EXPECT_EQ(reached, 2);
}

TEST(AIAStarSearch, TheAreaConstraintKeepsInsidePathsInAndChargesOutsideWaypoints)
{
    Fixture rooms("two_rooms");
    AIAStarShortestPathCostFn cost(rooms.Terrain());
    AIAStarAreaConstraint areas;
    Array<uint8_t> inA;
    inA.Add(0);
    areas.SetAreas(inA);
    // The start lies in area 0 and the goal outside it, so the constraint refuses the way out. The
    // search below goes in the other direction, from outside to inside, and is allowed at a price.
    EXPECT_EQ(rooms.Search().GetPathCost(rooms.At(2, 4), rooms.At(12, 4), cost, areas, rooms.Links()), 32767);
    const uint16_t goal = rooms.At(2, 4);
    ASSERT_TRUE(rooms.Search().Search(rooms.At(14, 4), goal, cost, areas, rooms.Links()));
    // The goal's node is read straight after the search that filled it; another search on the same
    // object in between would put its own values there.
    const AIAStarNode& node = rooms.Search().GetNodes().Get(goal);
    // The length counts the links alone, 12 units at 10 a unit. The penalties go into mG, which
    // gives 270; the start at (14, 4) is outside too but is not charged.
    EXPECT_EQ(node.mLength, 120);
    EXPECT_EQ(node.mG, 120 + 3 * 50) << "(12, 4), (10, 4) and the door lie outside";
    AIAStarAreaConstraint none;
    // With no areas set there is no inside to keep to, so nothing is charged.
    EXPECT_EQ(none.GetPenalty(goal, 0), 0);
}

TEST(AIAStarSearch, ABudgetRefusesGoalsBeyondIt)
{
    Fixture grid("grid3x3");
    AIAStarShortestPathCostFn cost(grid.Terrain());
    AIAStarBudgetConstraint tight(grid.Terrain(), 20);
    AIAStarBudgetConstraint ample(grid.Terrain(), 100);
    // The way to waypoint 2 is 40 long: over a budget of 20 and within one of 100. Waypoint 1 is
    // exactly 20 away and still accepted, so the budget itself is an allowed length.
    EXPECT_EQ(grid.Search().GetPathCost(0, 2, cost, tight, grid.Links()), 32767);
    EXPECT_EQ(grid.Search().GetPathCost(0, 2, cost, ample, grid.Links()), 40);
    EXPECT_EQ(grid.Search().GetPathCost(0, 1, cost, tight, grid.Links()), 20);
}

TEST(AIAStarSearch, ClaimedAndExposedWaypointsCostMoreToLeave)
{
    Fixture grid("grid3x3");
    AIAStarConstraint free;
    AIWaypointClaims& claims = *grid.Terrain().GetClaims();
    const uint16_t middle[] = {1};
    // The claim is made under the mask that the cost function below takes first, so its first
    // penalty, 10 by default, applies to waypoint 1.
    claims.MarkWaypoints(0x0008, middle, 1);
    AIAStarFriendlyAvoidingPathCostFn friendly(grid.Terrain(), 0x0008, 0x0010);
    AIAStarNode node;
    EXPECT_EQ(friendly.GetEdgeCost(1, 2, 20, node), 30) << "the first mask's penalty";
    EXPECT_EQ(friendly.GetEdgeCost(2, 1, 20, node), 20) << "entering costs nothing more";
    // The node handed in describes the waypoint being left, here 2. Its capsule flag adds 30 to
    // the link, though 2 itself is not claimed.
    node.mFlags = AIAStarNode::kFlagInCapsule;
    EXPECT_EQ(friendly.GetEdgeCost(2, 1, 20, node), 50);
    // Along the bottom row the claimed middle costs 10 more, still cheaper than round it; at 30 more the path goes
    // round.
    EXPECT_EQ(grid.Search().GetPathCost(0, 2, friendly, free, grid.Links()), 40);
    // At the default penalty the row is charged 20 + 30 = 50 against 28 + 28 = 56 over the centre,
    // so it is taken and its bare length 40 returned. At 30 the row is charged 20 + 50 = 70, and
    // the way round wins.
    friendly.mClaimPenalty1 = 30;
    EXPECT_EQ(grid.Search().GetPathCost(0, 2, friendly, free, grid.Links()), 56);
    AIAStarCoverPathCostFn cover(grid.Terrain(), 0, 0);
    cover.mThreatWaypoints.Add(8);
    AIAStarNode exposed;
    // InitNode sets the flags from the threat list, so the threat has to be added before it.
    // Leaving the exposed node then costs 22 in place of 20.
    cover.InitNode(0, 4, 8, 0, 20, AIAStarNode(), exposed);
    EXPECT_EQ(exposed.mFlags, AIAStarNode::kFlagExposed) << "the open grid sees the threat lying down";
    EXPECT_EQ(cover.GetEdgeCost(4, 5, 20, exposed), 22);
    claims.UnmarkWaypoints(0x0008, middle, 1);
}

TEST(AIAStarSearch, AvoidCapsulesMakeTheirWaypointsDearToLeave)
{
    Fixture grid("grid3x3");
    AIAStarConstraint free;
    const Vector3 middle = grid.Terrain().GetGrid()->Get(1).GetPosition();
    const Vector3 goal = grid.Terrain().GetGrid()->Get(2).GetPosition();
    struct Case
    {
        const char* name;
        std::vector<AICapsule> capsules;
        // The length of the expected path, penalties left out: 40 means the row was kept, 56 that
        // the path went over the centre.
        uint16_t cost;
    };
    const Case cases[] = {
        {"no capsule: straight along the row", {}, 40},
        // Through the middle would cost 20 + 30 + 20, round it 28 + 28.
        {"a capsule over the middle sends the path round",
         {AICapsule(middle, middle + Vector3(0, 0, 1), 0.5f, 0.5f)},
         56},
        {"the goal's own capsule is never paid", {AICapsule(goal, goal, 0.5f, 0.5f)}, 40},
        {"a miss, then a hit: the list is searched on",
         {AICapsule(Vector3(50, 50, 0), Vector3(51, 50, 0), 0.5f, 0.5f), AICapsule(middle, middle, 0.1f, 0.1f)},
         56},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new cost function for each case, so that the capsules of one case do not carry over
        // into the next.
        AIAStarFriendlyAvoidingPathCostFn friendly(grid.Terrain(), 0, 0);
        for (const AICapsule& capsule : c.capsules)
        {
            friendly.AddAvoidCapsule(capsule);
        }
        EXPECT_EQ(grid.Search().GetPathCost(0, 2, friendly, free, grid.Links()), c.cost);
    }
    // Exposure replaces the capsule mark under the cover function.
    AIAStarCoverPathCostFn cover(grid.Terrain(), 0, 0);
    cover.AddAvoidCapsule(AICapsule(middle, middle, 0.5f, 0.5f));
    AIAStarNode node;
    // The second argument is the waypoint being set up: 1, which the capsule covers. No threat has
    // been added yet, so the capsule flag is the one expected.
    cover.InitNode(0, 1, 2, 20, 20, AIAStarNode(), node);
    EXPECT_EQ(node.mFlags, AIAStarNode::kFlagInCapsule);
    cover.mThreatWaypoints.Add(7);
    AIAStarNode exposed;
    cover.InitNode(0, 1, 2, 20, 20, AIAStarNode(), exposed);
    // Compared for equality, so the capsule flag must be gone and not merely joined by the exposed
    // one, although the capsule still covers the waypoint.
    EXPECT_EQ(exposed.mFlags, AIAStarNode::kFlagExposed);
}

TEST(AIAStarSearch, AFloodReachesWhatTheBoundAllowsAndCompactsRegionsByTheLast)
{
    Fixture grid("grid3x3");
    AIWaypointScore scores[16];
    // A bound of 0 still yields the start itself, at length 0.
    EXPECT_EQ(grid.Search().Flood(0, 0, scores, grid.Links(), true), 1);
    EXPECT_EQ(scores[0].mId, 0);
    EXPECT_EQ(scores[0].mValue, 0);
    // The bound is inclusive: 1 and 3 lie exactly 20 away and are reached, while the centre at 28
    // is not. The scores come out by length, and by id where lengths are equal.
    const int count = grid.Search().Flood(0, 20, scores, grid.Links(), true);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(scores[1].mId, 1);
    EXPECT_EQ(scores[2].mId, 3);
    EXPECT_EQ(scores[2].mValue, 20);

    // A region over the whole grid less the no-area waypoints: here none, so all nine, then with an area list that
    // holds nothing of the grid the centre goes too.
    AIWaypointRef region(4, 1000);
    AIWaypointBuffer buffer;
    ASSERT_NE(buffer.GetScores(), nullptr);
    EXPECT_EQ(region.FindNeighbourhood(buffer.GetScores(), true, true), 9);
    EXPECT_TRUE(region.IsInNeighbourhood(8));
    Array<uint8_t> elsewhere;
    elsewhere.Add(3);
    // The list names area 3, which no waypoint of this grid has, so even the centre drops out and
    // the count falls from 9 to 0.
    region.SetAreas(elsewhere);
    EXPECT_EQ(region.FindNeighbourhood(buffer.GetScores(), false, true), 0);
    EXPECT_FALSE(AIWaypointRef().IsInNeighbourhood(0)) << "no centre, no neighbourhood";
}

TEST(AIAStarSearch, TheOneWayLedgeIsFollowedOnlyWhenAsked)
{
    Fixture ledge("ledge");
    AIWaypointScore scores[32];
    const uint16_t top = ledge.At(4, 2);
    const uint16_t below = ledge.At(4, 0);
    auto reaches = [&](bool oneWay)
    {
        // A bound of 20 allows a single straight link of two units, so the lower cell can be
        // reached by the ledge's own link but not by a detour. Only the first count entries of
        // scores belong to this flood.
        const int count = ledge.Search().Flood(top, 20, scores, ledge.Links(), oneWay);
        for (int i = 0; i < count; ++i)
        {
            if (scores[i].mId == below)
            {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(reaches(true));
    EXPECT_FALSE(reaches(false)) << "the cell below does not list the ledge back";
}

TEST(AITerrainManagerCorridors, FixPathStartKeepsAnAgentOnTheCorridorAndPrependsTheWayBack)
{
    Fixture grid("grid3x3");
    AITerrainManager& terrain = grid.Terrain();
    // Two waypoints in an array of four: a prepended waypoint moves the others up, so the caller
    // has to leave room for it.
    uint16_t path[4] = {4, 5};
    // The agent stands between waypoint 4 at (2, 2) and 5 at (4, 2), 0.3 off the line, so the path
    // is left as it is. At (0.2, 2) it is short of waypoint 4, and 3 at (0, 2) is put in front.
    EXPECT_EQ(terrain.FixPathStart(Vector3(2.5f, 2.3f, 0.0f), path, 2), 2);
    EXPECT_EQ(path[0], 4);
    EXPECT_EQ(terrain.FixPathStart(Vector3(0.2f, 2.0f, 0.0f), path, 2), 3) << "behind the start";
    EXPECT_EQ(path[0], 3);
    EXPECT_EQ(path[1], 4);
    EXPECT_EQ(path[2], 5);
    float distance = 0.0f;
    float t = 0.0f;
    // The segment runs from (0, 2) to (4, 2), so x = 3 gives t = 3 / 4, and y = 2.5 lies 0.5 off
    // the line.
    const Vector3 closest = terrain.ClosestPointOnSegment(3, 5, Vector3(3.0f, 2.5f, 0.0f), distance, t);
    EXPECT_FLOAT_EQ(closest.x, 3.0f);
    EXPECT_FLOAT_EQ(distance, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.75f);
    // The same offset of 0.5 passes with 0 as the third argument and fails with 0.6. The last call
    // lies on the line itself but fails because t is past the end of the segment.
    EXPECT_TRUE(terrain.IsInsideCorridor(3, 5, 0.0f, distance, t));
    EXPECT_FALSE(terrain.IsInsideCorridor(3, 5, 0.6f, distance, t));
    EXPECT_FALSE(terrain.IsInsideCorridor(3, 5, 0.0f, 0.0f, 1.1f));
}

// The shortest lengths over the links (all of them, or those the end lists back), for the properties below.
std::vector<uint32_t> Dijkstra(const AIWaypointNeighbors& links, uint16_t start, bool oneWay)
{
    // UINT32_MAX marks waypoints that were not reached. The sums are 32 bits wide and so are not
    // held at 65535 as the search's are.
    std::vector<uint32_t> distance(static_cast<size_t>(links.GetCount()), UINT32_MAX);
    using Entry = std::pair<uint32_t, uint16_t>;
    // Pairs compare by distance first, and std::greater puts the smallest on top.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    distance[start] = 0;
    open.push({0, start});
    while (!open.empty())
    {
        const auto [d, w] = open.top();
        open.pop();
        // An improved distance is pushed as a new entry and the old one stays in the queue. It is
        // recognised here, when it comes out, by being longer than the recorded distance.
        if (d > distance[w])
        {
            continue;
        }
        const uint16_t* ids = nullptr;
        const int count = links.GetNeighbors(w, ids);
        for (int k = 0; k < count; ++k)
        {
            // Without oneWay a link counts only if its far end lists w back, the same rule that
            // Flood applies to its own flag.
            if (!oneWay && !links.HasNeighbor(ids[k], w))
            {
                continue;
            }
            const uint32_t next = d + links.GetLinkCost(w, ids[k]);
            if (next < distance[ids[k]])
            {
                distance[ids[k]] = next;
                open.push({next, ids[k]});
            }
        }
    }
    return distance;
}

// Seeded properties on the builder's fixtures: A* uses listed links only and its cost is the sum of theirs; a flood is
// a subset of the Dijkstra ball with lengths at least Dijkstra's.
TEST(AIAStarSearchProperties, PathsUseListedLinksAndFloodsStayInsideTheDijkstraBall)
{
    uint32_t state = 0x5eed;
    auto pick = [&state](int high)
    {
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken. The result lies in 0 to high - 1, and high must
        // not be 0.
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(high));
    };
    for (const char* name : {"field40", "pillars", "ledge", "two_rooms", "corridor_l"})
    {
        SCOPED_TRACE(name);
        Fixture fixture(name);
        const AIWaypointNeighbors& links = fixture.Links();
        const int n = links.GetCount();
        AIAStarShortestPathCostFn cost(fixture.Terrain());
        AIAStarConstraint free;
        std::vector<uint16_t> path(static_cast<size_t>(n) + 1);
        std::vector<AIWaypointScore> scores(static_cast<size_t>(n));
        for (int trial = 0; trial < 40; ++trial)
        {
            const uint16_t start = static_cast<uint16_t>(pick(n));
            const uint16_t goal = static_cast<uint16_t>(pick(n));
            const int count = fixture.Search().FindPath(start, goal, cost, free, links, path.data());
            const std::vector<uint32_t> best = Dijkstra(links, start, true);
            // Left out when both are the same: FindPath gives 0 there, while Dijkstra counts the
            // start as reached. Otherwise a path must be found exactly when one exists.
            if (start != goal)
            {
                EXPECT_EQ(count > 0, best[goal] != UINT32_MAX);
            }
            uint32_t sum = 0;
            for (int i = 1; i < count; ++i)
            {
                ASSERT_TRUE(links.HasNeighbor(path[i - 1], path[i])) << path[i - 1] << " to " << path[i];
                sum += links.GetLinkCost(path[i - 1], path[i]);
            }
            if (count > 0)
            {
                // The sum is kept in 32 bits and the search's cost stops at 65535, so this
                // equality needs levels whose paths stay below that. The bridge level would not do
                // here.
                EXPECT_EQ(fixture.Search().GetPathCost(start, goal, cost, free, links), sum);
            }
            // From 0 to 199, so floods that hold nothing but the start are tried as well.
            const int32_t bound = pick(200);
            const bool oneWay = pick(2) == 0;
            const std::vector<uint32_t> ball = Dijkstra(links, start, oneWay);
            const int reached = fixture.Search().Flood(start, bound, scores.data(), links, oneWay);
            for (int i = 0; i < reached; ++i)
            {
                const AIWaypointScore& score = scores[static_cast<size_t>(i)];
                // An id outside the ball has the distance UINT32_MAX and fails here. The flood may
                // miss waypoints of the ball or reach them by a longer way, so neither
                // completeness nor equal lengths are asked for.
                ASSERT_LE(ball[score.mId], static_cast<uint32_t>(bound));
                ASSERT_GE(score.mValue, ball[score.mId]);
            }
        }
    }
}

// The searches that call their cost function's steps directly close the same waypoints with the same fields, in the
// same order, as those that call them through the tables.
TEST(AIAStarSearchProperties, DirectAndTableCallsSearchAlike)
{
    // The standard fixes the numbers of mt19937 for a given seed but not the results of its
    // distributions, so the draws are reduced with a plain remainder and stay the same on every
    // library.
    std::mt19937 random(104);
    for (const char* name : {"field40", "pillars"})
    {
        SCOPED_TRACE(name);
        Fixture fixture(name);
        const AIWaypointNeighbors& links = fixture.Links();
        const int n = links.GetCount();
        AIWaypointClaims& claims = *fixture.Terrain().GetClaims();
        std::vector<uint16_t> claimed;
        for (int k = 0; k < n / 10; ++k)
        {
            // The same waypoint can be drawn twice. The list is kept as drawn, and the same one is
            // handed to UnmarkWaypoints at the end.
            claimed.push_back(static_cast<uint16_t>(random() % uint32_t(n)));
        }
        claims.MarkWaypoints(0x0008, claimed.data(), static_cast<int>(claimed.size()));
        // Two separate objects, so that the nodes of both searches are still there to be compared
        // after the second has run. Each is sized for all n waypoints before its first search.
        AIAStarSearch direct;
        AIAStarSearch table;
        direct.SetSize(n);
        table.SetSize(n);
        table.SetDirectCalls(false);
        AIAStarConstraint free;
        std::vector<uint16_t> a(static_cast<size_t>(n) + 1);
        std::vector<uint16_t> b(static_cast<size_t>(n) + 1);
        for (int trial = 0; trial < 60; ++trial)
        {
            SCOPED_TRACE(trial);
            const uint16_t start = static_cast<uint16_t>(random() % uint32_t(n));
            const uint16_t goal = static_cast<uint16_t>(random() % uint32_t(n));
            AIAStarShortestPathCostFn shortest(fixture.Terrain());
            AIAStarCoverPathCostFn cover(fixture.Terrain(), 0x0008, 0x0010);
            // The capsule widens from 2 at the goal to 4 at the start, so the start lies inside it
            // and the capsule penalty comes into play in the cover trials.
            cover.AddAvoidCapsule(AICapsule(fixture.Terrain().GetGrid()->Get(goal).GetPosition(),
                                            fixture.Terrain().GetGrid()->Get(start).GetPosition(), 2.0f, 4.0f));
            // Even trials use the shortest path function, odd ones the cover function. The cast
            // gives both branches the common base type, which the conditional operator needs.
            AIAStarCostFn& cost = trial % 2 == 0 ? static_cast<AIAStarCostFn&>(shortest) : cover;
            auto threats = [&]()
            {
                cover.mThreatWaypoints.Add(static_cast<uint16_t>((start + 11 * trial) % n));
                cover.mThreatWaypoints.Add(static_cast<uint16_t>((goal + 3) % n));
            };
            threats();
            const int countA = direct.FindPath(start, goal, cost, free, links, a.data());
            // Added again before the second search, so that it sees the same set of threats
            // whatever the first one did to the list.
            threats();
            const int countB = table.FindPath(start, goal, cost, free, links, b.data());
            ASSERT_EQ(countA, countB);
            for (int i = 0; i < countA; ++i)
            {
                ASSERT_EQ(a[size_t(i)], b[size_t(i)]);
            }
            // All n waypoints are compared, not just those on the path: two searches can agree on
            // the path and still differ in what they opened on the way.
            for (int w = 0; w < n; ++w)
            {
                ASSERT_EQ(direct.GetNodes().GetState(w), table.GetNodes().GetState(w)) << w;
                const AIAStarNode& x = direct.GetNodes().Get(w);
                const AIAStarNode& y = table.GetNodes().Get(w);
                ASSERT_TRUE(x.mParent == y.mParent && x.mG == y.mG && x.mF == y.mF && x.mH == y.mH &&
                            x.mLength == y.mLength && x.mFlags == y.mFlags)
                    << w;
            }
        }
        claims.UnmarkWaypoints(0x0008, claimed.data(), static_cast<int>(claimed.size()));
    }
}

} // namespace

namespace
{

// Waypoints at the ends of the float range: the straight line overflows, and the estimate is the dearest cost.
TEST(AIAStarSearch, AnEstimateBeyondTheFloatsRangeIsTheDearestCost)
{
    // The two outer points are 6e38 apart, beyond the float maximum of about 3.4e38, so their
    // distance is infinite. Converting that to an integer is undefined in C++, so the limit has to
    // be applied before the conversion.
    NavigationTestLevel level;
    ASSERT_TRUE(level.LoadText(PointsNavText({{-3e38f, 0, 0}, {3e38f, 0, 0}, {1, 0, 0}}, std::string())));
    AIAStarShortestPathCostFn cost(level.Terrain());
    EXPECT_EQ(cost.GetHeuristic(0, 1), 65535);
    EXPECT_EQ(cost.GetHeuristic(2, 2), 0);
}

} // namespace
