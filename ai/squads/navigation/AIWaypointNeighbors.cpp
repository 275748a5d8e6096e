/*
 * Reads the directed links between waypoints and answers questions about them. The block holds a
 * count, then all neighbour lists, then all cost rows, and a row's length is known only from its
 * list, so the lists are read first. The mutual masks are worked out last, from the complete
 * lists. The lookups lean on ascending ids and on unused cost slots holding 255, which ReadBinary
 * ensures and Assign leaves to its caller.
 */
#include "ai/squads/navigation/AIWaypointNeighbors.h"

#include "ai/squads/navigation/AIWaypointGrid.h"
#include "core/objectfile/CoreStreamReader.h"

#include <cstdio>
#include <cstring>

DROVMARK_DEFINE_CLASS(AIWaypointNeighbors, CoreObject) {}

void AIWaypointNeighbors::ReadBinary(CoreStreamReader& reader)
{
    mLists.Clear(false);
    mCosts.Clear(false);
    mMutual.Clear(false);
    mFault.Clear();
    const char* const block = "AIWaypointNeighbors";
    uint32_t count = 0;
    reader.AlignBlock(4);
    if (reader.GetRemaining() < 4 || !reader.ReadWord(count))
    {
        mFault.Refuse(reader, block, "no waypoint count");
        return;
    }
    // Each list takes at least its 2-byte count padded to 4, each row nothing; more than that is checked as it goes.
    if (count > AIWaypointGrid::kMaxWaypoints || static_cast<uint64_t>(count) * 4u > reader.GetRemaining())
    {
        mFault.Refuse(reader, block, "%u waypoints, the block holds %llu bytes for them", count,
                      static_cast<unsigned long long>(reader.GetRemaining()));
        return;
    }
    const int n = static_cast<int>(count);
    mLists.Resize(n);
    mCosts.Resize(n);
    // The format must take an int and then an unsigned value, in that order, as the two arguments
    // are passed on to snprintf unchecked by type.
    auto refuse = [&](const char* why, int waypoint, uint32_t value)
    {
        mLists.Clear(false);
        mCosts.Clear(false);
        mMutual.Clear(false);
        char text[128];
        std::snprintf(text, sizeof(text), why, waypoint, value);
        mFault.Refuse(reader, block, "%s", text);
    };
    for (int i = 0; i < n; ++i)
    {
        AINeighborList& list = mLists[i];
        // A list takes 2 + 2 * c bytes, so an even c leaves the reader off a 4-byte boundary: two
        // neighbours take 6 bytes and 2 of padding.
        reader.AlignBlock(4);
        uint16_t c = 0;
        if (!reader.ReadBytes(&c, 2))
        {
            refuse("the block ends in the list of waypoint %d (%u)", i, 0);
            return;
        }
        // This has to come before the ids are read, since a larger count would write past mIds.
        if (c > AINeighborList::kSlots)
        {
            refuse("waypoint %d lists %u neighbours, at most 15 fit", i, c);
            return;
        }
        std::memset(list.mIds, 0xFF, sizeof(list.mIds));
        list.mCount = c;
        if (c > 0 && !reader.ReadBytes(list.mIds, c * 2u))
        {
            refuse("the block ends in the list of waypoint %d (%u neighbours)", i, c);
            return;
        }
        for (int k = 0; k < c; ++k)
        {
            // The lookups stop at the first id not below the one looked for, so the ids must ascend.
            if (list.mIds[k] >= count || (k > 0 && list.mIds[k] <= list.mIds[k - 1]))
            {
                refuse("waypoint %d lists neighbour %u, out of range or out of order", i, list.mIds[k]);
                return;
            }
        }
    }
    for (int i = 0; i < n; ++i)
    {
        AILinkCostRow& row = mCosts[i];
        // The row has 16 slots for at most 15 links, so the last one stays 255. GetLinkCost may
        // run to slot 15 on a full list and still reads inside the row.
        std::memset(row.mCosts, 0xFF, sizeof(row.mCosts));
        reader.AlignBlock(4);
        const uint32_t c = mLists[i].mCount;
        if (c > 0 && !reader.ReadBytes(row.mCosts, c))
        {
            refuse("the block ends in the cost row of waypoint %d (%u links)", i, c);
            return;
        }
    }
    FindMutualLinks();
}

// If waypoint 3 lists 5 and 9, and only 9 lists 3 back, the mask of 3 is binary 10: bit 1 for slot
// 1. Fifteen slots fit the 16-bit mask.
void AIWaypointNeighbors::FindMutualLinks()
{
    const int n = mLists.GetCount();
    mMutual.Clear(false);
    mMutual.Resize(n);
    for (int i = 0; i < n; ++i)
    {
        uint16_t mask = 0;
        const AINeighborList& list = mLists[i];
        for (int k = 0; k < list.mCount; ++k)
        {
            // ReadBinary has already refused ids out of range; the test matters for lists given to
            // Assign, where HasNeighbor would otherwise index past mLists.
            if (list.mIds[k] < n && HasNeighbor(list.mIds[k], i))
            {
                mask = static_cast<uint16_t>(mask | 1u << k);
            }
        }
        mMutual[i] = mask;
    }
}

bool AIWaypointNeighbors::HasNeighbor(int waypoint, int other) const
{
    const AINeighborList& list = mLists[waypoint];
    for (int k = 0; k < list.mCount; ++k)
    {
        if (list.mIds[k] >= other)
        {
            return list.mIds[k] == other;
        }
    }
    return false;
}

// The target must be a listed neighbour. With the list 4, 9 and a target of 6, the walk stops at
// slot 1 and the cost of 9 comes back.
uint16_t AIWaypointNeighbors::GetLinkCost(int from, int to) const
{
    const AINeighborList& list = mLists[from];
    int slot = 0;
    while (slot < list.mCount && list.mIds[slot] < to)
    {
        ++slot;
    }
    // Past the list the row holds 255 too: no usable link.
    const uint8_t cost = mCosts[from].mCosts[slot];
    return cost == 255 ? kNoLinkCost : cost;
}

// Nothing is checked here: the ids must ascend, costs needs a row for each list, and the slots
// past a list's count must hold 255.
void AIWaypointNeighbors::Assign(const Array<AINeighborList>& lists, const Array<AILinkCostRow>& costs)
{
    mLists = lists;
    mCosts = costs;
    mFault.Clear();
    FindMutualLinks();
}
