// The navigation's lookups on the generated 2,000-waypoint level (tools/navbuild --generate 2000 --seed 7, built in
// memory). "NearestWaypointCacheHit" asks again and again within 0.5 of a cached answer; "NearestWaypointMiss" asks at
// 4,096 scattered positions in turn, each too far from the cache's last 16 answers; "NearestWaypointBruteForce" is the
// peer in the same run: every waypoint's distance compared, per position. "IsVisible" grades 4,096 random pairs in
// turn; "IsVisibleBare" is its peer: the same pairs' positions read and their squared distance summed. Items are
// lookups; "data_bytes" is the memory of the level's navigation data, "derived_bytes" that of what the start derives
// from it (the nearest-waypoint index, the scratch buffers and the claim words). "FindPath" searches the shortest path
// between the 4,096 random pairs in turn, "FindPathCover" the same under the cover cost function with four threat
// waypoints, and "PlainDijkstra" is the peer: a plain Dijkstra search from the start until the goal is settled, over
// the same links, with a binary heap of the standard library. "Flood" floods from the pairs' starts with bound 300.
// "Evaluate" scores the 192 candidates of a target query with every criterion (threats with and without waypoints,
// danger areas, capsules, the out-of-sight line against 64 boxes of a collision world), its region cycling over the
// pairs' starts; "EvaluateRegionOnly" is its peer: the same regions' neighbourhoods alone, which the evaluator starts
// from.

#include "ai/AILibrary.h"
#include "ai/squads/navigation/AIAStarConstraint.h"
#include "ai/squads/navigation/AIAStarCostFn.h"
#include "ai/squads/navigation/AIAStarSearch.h"
#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AINearestWaypoint.h"
#include "ai/squads/navigation/AIPositionEvaluator.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointBuffer.h"
#include "ai/squads/navigation/AIWaypointBufferManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointRef.h"
#include "ai/squads/navigation/AIWaypointTacticalValues.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "bench/ai/GeneratedNavLevel.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/GlobalContext.h"
#include "tools/navbuild/NavBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace
{

template <typename T>
Counted<T> Make()
{
    return Counted<T>(new T());
}

// The generated level's navigation, started as a level's start does.
struct Level
{
    // RegisterAI runs before the terrain and its parts are created. The positions and pairs are
    // drawn afterwards, since they need the waypoint count and the grid.
    Level()
    {
        RegisterAI();
        mTerrain = MakeGeneratedTerrain();
        const int n = mTerrain->GetGrid()->GetCount();
        // Positions scattered over the level, each 1 to 3 units off a waypoint; pairs of random waypoints.
        uint32_t state = 12345;
        // A linear congruential generator with a fixed seed, so a build draws the same sequence in
        // every run. The shift drops the low 8 bits, which repeat with short periods in a
        // generator modulo 2^32. The first call steps 12345 to 87628868, shifted to 342300, which
        // for a range of 2,000 gives 300. The range must not be zero.
        auto next = [&state](uint32_t range)
        {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % range;
        };
        const AIWaypointGrid& grid = *mTerrain->GetGrid();
        // 4,096 is a power of two because the benchmarks wrap their index with "& 4095"; another
        // count here needs another mask there.
        for (int i = 0; i < 4096; ++i)
        {
            const AIWaypoint& w = grid.Get(static_cast<int>(next(static_cast<uint32_t>(n))));
            // The x offset runs from 0.6 to 1.59 and the y offset from -0.5 to 0.49, in steps of
            // 0.01, while z stays the waypoint's own. No position therefore falls on the waypoint
            // it was drawn from.
            mPositions.push_back(Vector3(w.x + 0.6f + static_cast<float>(next(100)) * 0.01f,
                                         w.y - 0.5f + static_cast<float>(next(100)) * 0.01f, w.z));
            // The two ends are drawn independently, so a pair may name the same waypoint twice or
            // two waypoints with no path between them.
            mPairs.emplace_back(static_cast<int>(next(static_cast<uint32_t>(n))),
                                static_cast<int>(next(static_cast<uint32_t>(n))));
        }
    }

    Counted<AITerrainManager> mTerrain;
    std::vector<Vector3> mPositions;
    std::vector<std::pair<int, int>> mPairs;
};

// Built on the first call and shared from then on, so whatever the terrain's objects keep between
// calls carries over from one benchmark to the next. Each benchmark calls this before its timed
// loop, which keeps the construction out of the figures.
Level& TheLevel()
{
    static Level level;
    return level;
}

void NearestWaypointCacheHit(benchmark::State& state)
{
    AINearestWaypoint& nearest = *TheLevel().mTerrain->GetNearestWaypoints();
    const Vector3 p = TheLevel().mPositions[0];
    (void)nearest.FindNearestWaypoint(p);
    // The untimed lookup at p leaves its answer in the cache. The timed point lies 0.2 beside p,
    // within the 0.5 that a cached answer covers, yet is not the very same point.
    const Vector3 q(p.x + 0.2f, p.y, p.z);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(nearest.FindNearestWaypoint(q));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["data_bytes"] = static_cast<double>(TheLevel().mTerrain->GetDataMemorySize());
    state.counters["derived_bytes"] = static_cast<double>(TheLevel().mTerrain->GetDerivedMemorySize());
}
BENCHMARK(NearestWaypointCacheHit);

void NearestWaypointMiss(benchmark::State& state)
{
    AINearestWaypoint& nearest = *TheLevel().mTerrain->GetNearestWaypoints();
    const std::vector<Vector3>& positions = TheLevel().mPositions;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(nearest.FindNearestWaypoint(positions[i]));
        // A position comes round again only after 4,095 others, long after a cache of 16 answers
        // has moved on.
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NearestWaypointMiss);

void NearestWaypointBruteForce(benchmark::State& state)
{
    const AIWaypointGrid& grid = *TheLevel().mTerrain->GetGrid();
    const std::vector<Vector3>& positions = TheLevel().mPositions;
    size_t i = 0;
    for (auto _ : state)
    {
        const Vector3& p = positions[i];
        // Just under the largest float, so the first waypoint at any ordinary distance replaces
        // it.
        float best = 3.4e38f;
        int found = -1;
        for (int id = 0; id < grid.GetCount(); ++id)
        {
            const float d = (grid.Get(id).GetPosition() - p).LengthSquared();
            // Squared distances order the same as distances and save the root. The strict
            // comparison keeps the lowest id among equally near waypoints.
            if (d < best)
            {
                best = d;
                found = id;
            }
        }
        benchmark::DoNotOptimize(found);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NearestWaypointBruteForce);

void IsVisible(benchmark::State& state)
{
    const AITerrainManager& terrain = *TheLevel().mTerrain;
    const AIWaypointGrid& grid = *terrain.GetGrid();
    const AIWaypointVisibility& visibility = *terrain.GetVisibility();
    const std::vector<std::pair<int, int>>& pairs = TheLevel().mPairs;
    size_t i = 0;
    for (auto _ : state)
    {
        // The last argument follows the lowest bit of i. Since the index wraps at an even count, a
        // pair is asked with the same value on each round: false for pair 0, true for pair 1.
        benchmark::DoNotOptimize(visibility.IsVisible(grid, pairs[i].first, pairs[i].second, (i & 1) != 0));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(IsVisible);

void IsVisibleBare(benchmark::State& state)
{
    const AIWaypointGrid& grid = *TheLevel().mTerrain->GetGrid();
    const std::vector<std::pair<int, int>>& pairs = TheLevel().mPairs;
    size_t i = 0;
    for (auto _ : state)
    {
        // Nothing else uses the sum, so without DoNotOptimize the compiler could drop the reads
        // that are being measured.
        benchmark::DoNotOptimize(
            (grid.Get(pairs[i].second).GetPosition() - grid.Get(pairs[i].first).GetPosition()).LengthSquared());
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(IsVisibleBare);

void FindPath(benchmark::State& state)
{
    AITerrainManager& terrain = *TheLevel().mTerrain;
    AIAStarSearch& search = *terrain.GetSearch();
    AIAStarShortestPathCostFn cost(terrain);
    AIAStarConstraint free;
    // One entry more than there are waypoints, so a path that visits each waypoint once fits with
    // one to spare. It is allocated once, outside the timed loop.
    std::vector<uint16_t> path(static_cast<size_t>(terrain.GetWaypointCount()) + 1);
    const std::vector<std::pair<int, int>>& pairs = TheLevel().mPairs;
    // Untimed: how many waypoints a search closes on average, to set beside the peer's settled count.
    int64_t closed = 0;
    // The library may call this function several times while it settles on an iteration count, and
    // this pass over all pairs then runs each time. It lengthens the run but not the measured
    // time.
    for (const std::pair<int, int>& pair : pairs)
    {
        (void)search.FindPath(static_cast<uint16_t>(pair.first), static_cast<uint16_t>(pair.second), cost, free,
                              *terrain.GetNeighbors(), path.data());
        // The node states are those of the search just made, so they have to be counted before the
        // next FindPath on the same search object.
        for (int w = 0; w < terrain.GetWaypointCount(); ++w)
        {
            closed += search.GetNodes().GetState(w) == AIAStarNodeStore::kClosed ? 1 : 0;
        }
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(search.FindPath(static_cast<uint16_t>(pairs[i].first),
                                                 static_cast<uint16_t>(pairs[i].second), cost, free,
                                                 *terrain.GetNeighbors(), path.data()));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
    // Divided by the number of pairs, not by the iterations, because the count comes from the
    // untimed pass.
    state.counters["closed"] = static_cast<double>(closed) / static_cast<double>(pairs.size());
}
BENCHMARK(FindPath);

void FindPathCover(benchmark::State& state)
{
    AITerrainManager& terrain = *TheLevel().mTerrain;
    AIAStarSearch& search = *terrain.GetSearch();
    AIAStarConstraint free;
    std::vector<uint16_t> path(static_cast<size_t>(terrain.GetWaypointCount()) + 1);
    const std::vector<std::pair<int, int>>& pairs = TheLevel().mPairs;
    size_t i = 0;
    for (auto _ : state)
    {
        // The cost function is built anew for each search because its threats change with i; its
        // construction and the four additions are therefore part of the measured time.
        AIAStarCoverPathCostFn cost(terrain, 0x0001, 0x0002);
        for (int k = 0; k < 4; ++k)
        {
            // Threats are the goals of four other pairs, 100 apart. For i = 0 they come from pairs
            // 7, 107, 207 and 307; for i = 4000 from 4007, 11, 111 and 211, the mask wrapping the
            // sum.
            cost.mThreatWaypoints.Add(static_cast<uint16_t>(pairs[(i + 100 * k + 7) & 4095].second));
        }
        benchmark::DoNotOptimize(search.FindPath(static_cast<uint16_t>(pairs[i].first),
                                                 static_cast<uint16_t>(pairs[i].second), cost, free,
                                                 *terrain.GetNeighbors(), path.data()));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FindPathCover);

// Improved distances are pushed as new heap entries instead of changing the old ones, so a
// waypoint can be in the heap several times and outdated entries are dropped when they surface.
void PlainDijkstra(benchmark::State& state)
{
    const AIWaypointNeighbors& links = *TheLevel().mTerrain->GetNeighbors();
    const std::vector<std::pair<int, int>>& pairs = TheLevel().mPairs;
    // Allocated once and refilled for each search; the refill over all waypoints and the new heap
    // count towards the measured time.
    std::vector<uint32_t> distance(static_cast<size_t>(links.GetCount()));
    using Entry = std::pair<uint32_t, uint16_t>;
    size_t i = 0;
    int64_t settled = 0;
    for (auto _ : state)
    {
        std::fill(distance.begin(), distance.end(), UINT32_MAX);
        // std::greater turns the library's max-heap into a min-heap. Entries compare by distance
        // first and by waypoint id on a tie, so the distance must stay the pair's first member.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        const uint16_t goal = static_cast<uint16_t>(pairs[i].second);
        distance[static_cast<size_t>(pairs[i].first)] = 0;
        open.push({0, static_cast<uint16_t>(pairs[i].first)});
        while (!open.empty())
        {
            const auto [d, w] = open.top();
            open.pop();
            // Link costs are unsigned, so no later entry can improve on the one on top and the
            // goal's distance is final once it surfaces. If start and goal are the same, the
            // search ends here at once with nothing settled.
            if (w == goal)
            {
                break;
            }
            // A waypoint pushed at 50 and later at 30 surfaces first at 30 and is expanded. When
            // its entry of 50 surfaces, 50 > 30 skips it, so no waypoint is expanded or counted
            // twice.
            if (d > distance[w])
            {
                continue;
            }
            ++settled;
            const uint16_t* ids = nullptr;
            const int count = links.GetNeighbors(w, ids);
            for (int k = 0; k < count; ++k)
            {
                // d belongs to a reached waypoint and is never the UINT32_MAX filler, so the sum
                // does not start from the unreached mark.
                const uint32_t next = d + links.GetLinkCost(w, ids[k]);
                if (next < distance[ids[k]])
                {
                    distance[ids[k]] = next;
                    open.push({next, ids[k]});
                }
            }
        }
        // Stays UINT32_MAX if the heap ran empty without reaching the goal.
        benchmark::DoNotOptimize(distance[goal]);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["settled"] = static_cast<double>(settled) / static_cast<double>(state.iterations());
}
BENCHMARK(PlainDijkstra);

void Flood(benchmark::State& state)
{
    AITerrainManager& terrain = *TheLevel().mTerrain;
    AIAStarSearch& search = *terrain.GetSearch();
    // One score per waypoint, as a flood may reach the whole level; the same array is passed to
    // each flood.
    std::vector<AIWaypointScore> scores(static_cast<size_t>(terrain.GetWaypointCount()));
    const std::vector<std::pair<int, int>>& pairs = TheLevel().mPairs;
    size_t i = 0;
    int64_t reached = 0;
    for (auto _ : state)
    {
        // The returned counts are summed for the average below, which also keeps the result in
        // use.
        reached +=
            search.Flood(static_cast<uint16_t>(pairs[i].first), 300, scores.data(), *terrain.GetNeighbors(), false);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["reached"] = static_cast<double>(reached) / static_cast<double>(state.iterations());
}
BENCHMARK(Flood);

// Boxes scattered over the level, in a collision world current from the first use on.
struct Walls
{
    Walls()
    {
        const AIWaypointGrid& grid = *TheLevel().mTerrain->GetGrid();
        for (int i = 0; i < 64; ++i)
        {
            // Every 31st waypoint gets a box. With 2,000 waypoints the ids run 0, 31, 62 and so on
            // to 1953, all different; the remainder keeps the id valid on a smaller grid.
            const AIWaypoint& w = grid.Get((i * 31) % grid.GetCount());
            Counted<CollisionResourceBox> box(new CollisionResourceBox());
            // The box begins 0.5 beyond the waypoint in x and is 1 wide and 2 deep, so it stands
            // beside its waypoint and does not enclose it. Its top is at the fixed height 3, not
            // relative to the waypoint.
            box->SetLocalBounds(
                Box(Vector3(w.x + 0.5f, w.y - 1.0f, w.z - 1.0f), Vector3(w.x + 1.5f, w.y + 1.0f, 3.0f)));
            Counted<CollisionInstance> instance(new CollisionInstance());
            // The bounds are set before the instance takes the box, and the resource and transform
            // before the instance joins the world.
            instance->SetResource(box.Get(), kAttributeReasonDefault);
            instance->SetLocalTransform(Matrix4x4::Identity);
            instance->SetChanged();
            mWorld->Add(instance.Get());
            mBoxes.push_back(box);
            mInstances.push_back(instance);
        }
        // The global context gets a plain pointer, so the world has to stay alive for as long as
        // the context may be asked. The static Walls in Evaluate sees to that until the program
        // ends.
        gGlobalContext.mCollisionInterface = mWorld.Get();
    }

    Counted<CollisionWorld> mWorld{new CollisionWorld()};
    std::vector<Counted<CollisionResourceBox>> mBoxes;
    std::vector<Counted<CollisionInstance>> mInstances;
};

// Everything in the query is placed relative to the centre waypoint, so the same mix of criteria
// applies wherever the region lies.
AIPositionQuery MakeQuery(uint16_t centre, Counted<AIDangerArea>& danger)
{
    const AIWaypointGrid& grid = *TheLevel().mTerrain->GetGrid();
    const Vector3 here = grid.Get(centre).GetPosition();
    // The remainder wraps ids past the end: centre 1990 of 2,000 gives target 7. Neighbouring ids
    // need not be neighbouring places, so the target can be anywhere in the level.
    const uint16_t target = static_cast<uint16_t>((centre + 17) % grid.GetCount());
    AIPositionQuery query;
    query.mRegion = AIWaypointRef(centre, 300);
    query.mFlags = 0xBFFF;
    query.mKeepWaypoint = centre;
    query.SetAnchorWaypoint(centre);
    query.SetTarget(grid.Get(target).GetPosition(), target);
    // 65535 gives this threat a position but no waypoint, while the next one has both, so both
    // kinds are scored.
    query.AddThreat(here + Vector3(12, 3, 0), 65535);
    // The waypoint is picked by id and not looked up from the position beside it, so the two need
    // not lie together.
    query.AddThreat(here + Vector3(-5, 9, 0), static_cast<uint16_t>((centre + 5) % grid.GetCount()));
    query.SetRangeBand(here, 4.0f, 12.0f, 25.0f);
    query.SetCoverSector(0);
    query.SetCoverSector(1);
    query.SetCoverSector(15);
    query.mSightPoint = here + Vector3(3, 3, 1.5f);
    query.mSpacingPositions.Add(here + Vector3(2, 0, 0));
    query.mSpacingPositions.Add(here + Vector3(0, 3, 0));
    query.AddCapsule(AICapsule(here, here + Vector3(10, 0, 0), 1.0f, 2.0f), 1);
    query.AddCapsule(AICapsule(here, here + Vector3(0, -10, 0), 1.0f, 1.0f), 0);
    danger->mPosition = here + Vector3(4, 4, 0);
    danger->mRadius = 5.0f;
    query.AddDangerArea(danger.Get());
    return query;
}

AIPositionWeights MakeWeights()
{
    AIPositionWeights weights;
    weights.SetOrigin(1, 1);
    // Gives each word from 2 on a different nonzero weight: word 2 gets 12, word 3 gets 13. No
    // criterion weighted by these words drops out for a zero.
    for (int word = 2; word < AIPositionWeights::kWordCount; ++word)
    {
        weights[word] = 10 + word;
    }
    // The anchor and danger weights are set after the loop, which would otherwise be free to
    // overwrite them.
    weights.SetAnchorWeights(40, 200);
    weights.SetDangerWeights(900, 100);
    return weights;
}

void Evaluate(benchmark::State& state)
{
    // Static, because the library may call this function more than once: the boxes are then
    // created once, and the world stays installed afterwards.
    static Walls walls;
    const std::vector<std::pair<int, int>>& pairs = TheLevel().mPairs;
    Counted<AIDangerArea> danger(new AIDangerArea());
    std::vector<AIPositionQuery> queries;
    // The queries are built ahead so that only their evaluation is timed. They use the first 64
    // pairs, and 64 must match the "& 63" below.
    for (size_t i = 0; i < 64; ++i)
    {
        queries.push_back(MakeQuery(static_cast<uint16_t>(pairs[i].first), danger));
    }
    const AIPositionWeights weights = MakeWeights();
    AIWaypointBuffer buffer;
    size_t i = 0;
    int64_t candidates = 0;
    for (auto _ : state)
    {
        // The scores go to the same buffer each time; only the returned number of candidates is
        // kept, for the average reported below.
        candidates += AIPositionEvaluator::Evaluate(queries[i], weights, buffer.GetScores());
        i = (i + 1) & 63;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["candidates"] = static_cast<double>(candidates) / static_cast<double>(state.iterations());
}
BENCHMARK(Evaluate)->Unit(benchmark::kMicrosecond);

void EvaluateRegionOnly(benchmark::State& state)
{
    const std::vector<std::pair<int, int>>& pairs = TheLevel().mPairs;
    AIWaypointBuffer buffer;
    size_t i = 0;
    for (auto _ : state)
    {
        // The same 64 starts and the same bound of 300 as the regions in MakeQuery, in the same
        // order, so the two figures can be set side by side.
        benchmark::DoNotOptimize(AIWaypointRef(static_cast<uint16_t>(pairs[i].first), 300)
                                     .FindNeighbourhood(buffer.GetScores(), true, false));
        i = (i + 1) & 63;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EvaluateRegionOnly)->Unit(benchmark::kMicrosecond);

} // namespace
