/*
 * Copies built navigation data, table by table, into a new terrain and starts it. MakeTerrain
 * walks the waypoints once for the grid and once for the link, visibility and tactical rows, so
 * row i of each table belongs to waypoint i. The tables are assigned before the start, which
 * checks them; refused data comes back as null. MakeGeneratedTerrain builds its own data from a
 * fixed size and seed, passes it through MakeTerrain and aborts on either failure.
 */
#pragma once

#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AINearestWaypoint.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointBufferManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointTacticalValues.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "base/containers/Counted.h"
#include "tools/navbuild/NavBuilder.h"

#include <cstdlib>
#include <string>

// The navigation of built data, and that of the generated 2,000-waypoint level (tools/navbuild --generate 2000 --seed
// 7, built in memory), started as a level's start does, which makes it the current terrain. Header only, for the
// benchmarks beside it and the AI's fuzzers.
namespace generated_level
{

template <typename T>
Counted<T> MakeCounted()
{
    return Counted<T>(new T());
}

// The terrain of built navigation data, started; null when its data does not pass the start's checks.
inline Counted<AITerrainManager> MakeTerrain(const navbuild::NavData& data)
{
    Counted<AITerrainManager> terrain;
    // Each of these n waypoints needs its own entry in mLinks, mCosts, mVisibility and both
    // mTactical sets, which are indexed below without a check.
    const int n = static_cast<int>(data.mWaypoints.size());
    terrain = MakeCounted<AITerrainManager>();
    terrain->mGrid = MakeCounted<AIWaypointGrid>();
    for (const navbuild::NavWaypoint& w : data.mWaypoints)
    {
        AIWaypoint waypoint;
        waypoint.x = w.mX;
        waypoint.y = w.mY;
        waypoint.z = w.mZ;
        waypoint.mFlags = w.mFlags;
        waypoint.mRadius64 = w.mRadius64;
        terrain->mGrid->EditWaypoints().Add(waypoint);
    }
    Array<AINeighborList> lists;
    Array<AILinkCostRow> costs;
    Array<AIVisibilityRow> rows;
    Array<AITacticalOctants> octants[2];
    for (int i = 0; i < n; ++i)
    {
        AINeighborList list;
        AILinkCostRow row;
        // Slots past mCount keep these fillers, id 65535 and cost 255: a waypoint with three links
        // fills slots 0 to 2 and leaves the rest as set here.
        for (uint16_t& id : list.mIds)
        {
            id = 65535;
        }
        for (uint8_t& cost : row.mCosts)
        {
            cost = 255;
        }
        list.mCount = static_cast<uint16_t>(data.mLinks[i].size());
        for (size_t k = 0; k < data.mLinks[i].size(); ++k)
        {
            // Slot k holds the same link in both rows, so a change of order in one must be made in
            // the other.
            list.mIds[k] = data.mLinks[i][k];
            row.mCosts[k] = data.mCosts[i][k];
        }
        lists.Add(list);
        costs.Add(row);
        AIVisibilityRow visibility;
        for (int s = 0; s < 16; ++s)
        {
            visibility.mSectors[s] = data.mVisibility[i][s];
        }
        rows.Add(visibility);
        for (int t = 0; t < 2; ++t)
        {
            AITacticalOctants values;
            for (int o = 0; o < 8; ++o)
            {
                values.mValues[o] = data.mTactical[t][i][o];
            }
            octants[t].Add(values);
        }
    }
    terrain->mNeighbors = MakeCounted<AIWaypointNeighbors>();
    terrain->mNeighbors->Assign(lists, costs);
    terrain->mVisibility = MakeCounted<AIWaypointVisibility>();
    terrain->mVisibility->Assign(rows, data.mMaxDistance);
    terrain->mTactical1 = MakeCounted<AIWaypointTacticalValuesGeneral>();
    terrain->mTactical1->Assign(octants[0]);
    terrain->mTactical2 = MakeCounted<AIWaypointTacticalValuesGeneral>();
    terrain->mTactical2->Assign(octants[1]);
    // The index and the buffers get no data here: the start derives them from the tables above.
    terrain->mNearest = MakeCounted<AINearestWaypoint>();
    terrain->mBuffers = MakeCounted<AIWaypointBufferManager>();
    terrain->mAreaGraph = MakeCounted<AIAreaGraph>();
    // The map needs one entry per waypoint even though no areas are built, so each waypoint is
    // marked as lying in none.
    terrain->mAreaGraph->mWaypointMap.Resize(n);
    for (uint8_t& area : terrain->mAreaGraph->mWaypointMap)
    {
        area = AIAreaGraph::kNoArea;
    }
    terrain->Start();
    // A refused start shows only here, as Start's call yields nothing that is looked at.
    if (!terrain->HasNavigation())
    {
        terrain.Reset(nullptr);
    }
    return terrain;
}

// The result is never null, so callers use it unchecked.
inline Counted<AITerrainManager> MakeGeneratedTerrain()
{
    const navbuild::NavMap map = navbuild::GenerateNavMap(2000, 7);
    navbuild::NavData data;
    std::string error;
    if (!navbuild::BuildNavData(map, data, error))
    {
        std::abort();
    }
    Counted<AITerrainManager> terrain = MakeTerrain(data);
    if (terrain == nullptr)
    {
        std::abort();
    }
    return terrain;
}

} // namespace generated_level

using generated_level::MakeGeneratedTerrain;
