/*
 * Describes a region by a centre waypoint, a range along the links and a list of area indices, and
 * resolves it against the current terrain manager at each call, so the same region can give
 * another result once the terrain changes. FindNeighbourhood floods from the centre and filters
 * the result through ContainsWaypoint; IsInNeighbourhood searches that result. Save and Load write
 * and read the region as a fixed 10-byte head followed by one byte per area.
 */
#include "ai/squads/navigation/AIWaypointRef.h"

#include "ai/squads/navigation/AIAStarSearch.h"
#include "ai/squads/navigation/AIAreaGraph.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointBuffer.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "core/object/CheckpointStream.h"

#include <cstring>

void AIWaypointRef::Set(uint16_t centre, int32_t range, const Array<uint8_t>& areas)
{
    mCentre = centre;
    mRange = range;
    mAreas = areas;
}

Vector3 AIWaypointRef::GetWaypoint() const
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointGrid* grid = terrain != nullptr ? terrain->GetGrid() : nullptr;
    // A grid read from its block holds at most 65535 waypoints, so an unset centre of 65535 fails
    // this test as well.
    if (grid == nullptr || mCentre >= grid->GetCount())
    {
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    return grid->Get(mCentre).GetPosition();
}

// Keeps the list free of duplicates and in the order of adding; Set and SetAreas take a list as it
// comes.
void AIWaypointRef::AddAreaIndex(uint8_t index)
{
    for (uint8_t area : mAreas)
    {
        if (area == index)
        {
            return;
        }
    }
    mAreas.Add(index);
}

void AIWaypointRef::AddArea(const String& name)
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    AIAreaGraph* graph = terrain != nullptr ? terrain->GetAreaGraph() : nullptr;
    AIArea* area = graph != nullptr ? graph->FindArea(name) : nullptr;
    // A name that is not found leaves the list as it was. If it was empty, the region stays
    // unrestricted rather than matching nothing.
    if (area != nullptr)
    {
        AddAreaIndex(static_cast<uint8_t>(graph->IndexOfArea(area)));
    }
}

// Tests the areas alone, not the centre or the range. One matching area is enough, so adding an
// area to a list that has some widens the region, while adding the first one narrows it.
bool AIWaypointRef::ContainsWaypoint(uint16_t waypoint) const
{
    if (mAreas.IsEmpty())
    {
        return true;
    }
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIAreaGraph* graph = terrain != nullptr ? terrain->GetAreaGraph() : nullptr;
    for (uint8_t index : mAreas)
    {
        const AIArea* area = graph != nullptr ? graph->GetAreaAt(index) : nullptr;
        if (AIAreaGraph::IsInArea(area, waypoint))
        {
            return true;
        }
    }
    return false;
}

int AIWaypointRef::FindNeighbourhood(AIWaypointScore* scratch, bool keepLengths, bool oneWay) const
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    AIAStarSearch* search = terrain != nullptr ? terrain->GetSearch() : nullptr;
    if (!IsSet() || search == nullptr || scratch == nullptr)
    {
        return 0;
    }
    int count = search->Flood(mCentre, mRange, scratch, *terrain->GetNeighbors(), oneWay);
    if (!keepLengths)
    {
        for (int i = 0; i < count; ++i)
        {
            scratch[i].mValue = 0;
        }
    }
    if (mAreas.IsEmpty())
    {
        return count;
    }
    for (int i = 0; i < count; ++i)
    {
        // The centre gets no exception: if it lies outside the areas, it is dropped like the
        // others.
        if (!ContainsWaypoint(scratch[i].mId))
        {
            scratch[i] = AIWaypointScore{65535, 32767};
        }
    }
    // A marked entry takes the last one's place and the same place is looked at again.
    for (int i = 0; i < count;)
    {
        if (scratch[i].mId == 65535)
        {
            // With 3, 7, 9, 12 and both 7 and 12 marked, slot 1 first takes the marked last entry,
            // is looked at again, then takes 9: the result is 3, 9 with a count of 2. The order of
            // the flood is not kept.
            scratch[i] = scratch[count - 1];
            --count;
            continue;
        }
        ++i;
    }
    return count;
}

// Each call runs a whole flood, so to test many waypoints against one region, call
// FindNeighbourhood once and search its list.
bool AIWaypointRef::IsInNeighbourhood(uint16_t waypoint) const
{
    AIWaypointBuffer buffer;
    const int count = FindNeighbourhood(buffer.GetScores(), true, false);
    for (int i = 0; i < count; ++i)
    {
        if (buffer.GetScores()[i].mId == waypoint)
        {
            return true;
        }
    }
    return false;
}

bool operator==(const AIWaypointRef& a, const AIWaypointRef& b)
{
    if (a.mCentre != b.mCentre || a.mRange != b.mRange || a.mAreas.GetCount() != b.mAreas.GetCount())
    {
        return false;
    }
    // The areas are compared byte by byte in list order, so 1, 2 and 2, 1 count as different
    // regions. The empty case is settled first, which keeps an empty array's data pointer away
    // from memcmp.
    return a.mAreas.IsEmpty() || std::memcmp(a.mAreas.GetData(), b.mAreas.GetData(), a.mAreas.GetCount()) == 0;
}

void AIWaypointRef::Save(CheckpointStream& stream) const
{
    // Writing byte by byte, lowest first, makes the record independent of the machine's byte
    // order: a range of 300 is stored as 2C 01 00 00. A negative range survives the trip through
    // uint32_t and back in Load.
    const uint8_t centre[2] = {static_cast<uint8_t>(mCentre), static_cast<uint8_t>(mCentre >> 8)};
    stream.WriteBytes(centre, 2);
    const uint32_t range = static_cast<uint32_t>(mRange);
    const uint32_t count = static_cast<uint32_t>(mAreas.GetCount());
    const uint8_t words[8] = {static_cast<uint8_t>(range),       static_cast<uint8_t>(range >> 8),
                              static_cast<uint8_t>(range >> 16), static_cast<uint8_t>(range >> 24),
                              static_cast<uint8_t>(count),       static_cast<uint8_t>(count >> 8),
                              static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    stream.WriteBytes(words, 8);
    stream.WriteBytes(mAreas.GetData(), mAreas.GetCount());
}

bool AIWaypointRef::Load(CheckpointStream& stream)
{
    // The 10 bytes are the centre (2), range (4) and area count (4), in the order Save writes
    // them; change both together.
    uint8_t head[10] = {};
    if (!stream.ReadBytes(head, 10))
    {
        return false;
    }
    const uint16_t centre = static_cast<uint16_t>(head[0] | head[1] << 8);
    const uint32_t range =
        uint32_t(head[2]) | uint32_t(head[3]) << 8 | uint32_t(head[4]) << 16 | uint32_t(head[5]) << 24;
    const uint32_t count =
        uint32_t(head[6]) | uint32_t(head[7]) << 8 | uint32_t(head[8]) << 16 | uint32_t(head[9]) << 24;
    // The count is checked against what the checkpoint still holds before anything is sized for it.
    const uint32_t left = static_cast<uint32_t>(stream.GetSize() - stream.GetReadPosition());
    if (count > left)
    {
        return stream.FailRead("Corrupt save game, a region lists %u areas, %u bytes are left", count, left);
    }
    // The areas go into a local array and the members are set only after the last read has
    // succeeded, so a failed load changes nothing.
    Array<uint8_t> areas;
    areas.Resize(static_cast<int>(count));
    if (!stream.ReadBytes(areas.GetData(), static_cast<int>(count)))
    {
        return false;
    }
    mCentre = centre;
    mRange = static_cast<int32_t>(range);
    mAreas = areas;
    return true;
}
