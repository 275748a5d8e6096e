/*
 * Tracks the budgets, graph states and lookup tables that streaming shares. A resource leads
 * through its graph node to a class index, and that index selects the budget record to test for
 * room. Node states are refreshed lazily, behind a validity flag.
 */
#include "core/streaming/StreamingTables.h"

#include "core/streaming/StreamingClient.h"

#include <new>

namespace
{
// Both tables start small and grow with the level.
constexpr int kTableCapacity = 2;
constexpr uint16_t kTableLoadPercent = 80;

template <typename Table>
void ResetTable(Table& table)
{
    // The table is rebuilt in place, so it keeps its address, but pointers to its entries do not
    // survive.
    table.~Table();
    new (&table) Table(kTableCapacity, kTableLoadPercent);
}
} // namespace

StreamingTables::StreamingTables(StreamingManager* manager)
    : mManager(manager), mLocations(kTableCapacity, kTableLoadPercent), mPending(kTableCapacity, kTableLoadPercent)
{
}

int StreamingTables::GetNodeClass(Resource* resource) const
{
    if (!resource || resource->GetStreamNode() < 0)
    {
        return -1;
    }
    int index = mGraph.GetClassIndex(resource->GetStreamNode());
    return index < mClasses.GetCount() ? index : -1;
}

bool StreamingTables::ClassHasRoom(int classIndex, uint32_t bytes) const
{
    const StreamClass& record = mClasses[classIndex];
    // Signed 64-bit sums keep a reserve larger than the pool from wrapping into a huge room. With
    // pool 1024, reserve 256 and 640 used, 128 more bytes just fit (768 >= 768); 192 do not.
    int64_t room = int64_t(record.mProvider->GetPoolSize()) - int64_t(record.mReserveBytes);
    return room >= int64_t(record.mUsedBytes) + int64_t(bytes);
}

uint32_t StreamingTables::GetQueuedBytes() const
{
    uint32_t total = 0;
    for (const StreamClass& record : mClasses)
    {
        total += record.mQueuedBytes;
    }
    return total;
}

void StreamingTables::RefreshIfNeeded()
{
    if (!mNodeStateValid)
    {
        mNodeStateValid = true;
        mGraph.RefreshNodeStates(mManager);
    }
}

void StreamingTables::SetLoadState(int node, uint16_t state)
{
    // The state is not masked here, so it must hold load-state bits only; the node's other flags
    // are kept.
    mGraph.SetFlags(node, static_cast<uint16_t>((mGraph.GetFlags(node) & ~StreamingGraph::NodeLoadStateMask) | state));
}

void StreamingTables::ResetPending()
{
    ResetTable(mPending);
}

void StreamingTables::ResetLocations()
{
    ResetTable(mLocations);
}
