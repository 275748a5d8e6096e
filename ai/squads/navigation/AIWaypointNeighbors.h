#pragma once

#include "ai/squads/navigation/AINavigationFault.h"
#include "base/containers/Array.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class CoreStreamReader;

// A waypoint's outgoing links, ascending by id; the slots past the count hold 65535.
struct AINeighborList
{
    static constexpr int kSlots = 15;

    uint16_t mCount = 0;
    uint16_t mIds[kSlots] = {};
};
static_assert(sizeof(AINeighborList) == 32, "a neighbour list is 32 bytes");

// The cost of each link in cost units (a tenth of a world unit), slot by slot; 255 marks no usable link.
struct AILinkCostRow
{
    uint8_t mCosts[16] = {};
};

// The links of every waypoint and what each costs. The links are directed: a waypoint may list one that does not
// list it back. A block whose counts, ids or length do not hold up is refused whole: the object is empty and keeps
// its fault. Ids are checked against the block's own count; the terrain manager checks that the blocks agree on it.
class AIWaypointNeighbors : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIWaypointNeighbors)

public:
    static constexpr uint16_t kNoLinkCost = 32767;

    void ReadBinary(CoreStreamReader& reader) override;

    int GetCount() const { return mLists.GetCount(); }
    // The count of the waypoint's links and their ids.
    int GetNeighbors(int waypoint, const uint16_t*& ids) const
    {
        const AINeighborList& list = mLists[waypoint];
        ids = list.mIds;
        return list.mCount;
    }
    bool HasNeighbor(int waypoint, int other) const;
    // Whether the neighbour in the slot lists the waypoint back: bit k for slot k, found once when the data comes.
    bool IsMutual(int waypoint, int slot) const { return (mMutual[waypoint] >> slot & 1u) != 0; }
    // The cost of the link from one waypoint to a listed neighbour; 32767 for a cost byte of 255.
    uint16_t GetLinkCost(int from, int to) const;
    const AINeighborList& GetList(int waypoint) const { return mLists[waypoint]; }
    const AILinkCostRow& GetCostRow(int waypoint) const { return mCosts[waypoint]; }

    // For tools and tests that build the data in memory: the lists and rows as given.
    void Assign(const Array<AINeighborList>& lists, const Array<AILinkCostRow>& costs);
    const AINavigationFault& GetFault() const { return mFault; }

private:
    void FindMutualLinks();

    Array<AINeighborList> mLists;
    Array<AILinkCostRow> mCosts;
    Array<uint16_t> mMutual;
    AINavigationFault mFault;
};
