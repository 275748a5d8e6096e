#pragma once

#include "base/containers/Array.h"

#include <cstdint>

class Resource;
struct StreamingTables;

// The request pass of the streaming manager: it gathers the game's requests of one pass, spreads their importance and
// then their priority down the resource graph, and turns what is still wanted into the pending reads of the shared
// tables. The manager runs one step a frame on its own thread. It owns the request records and borrows the graph's
// work words to find a node's record; every word it set is 0 again once the pass has built its pending reads or the
// records are cleared. It starts no read and unloads nothing.

// A request of the current pass; record 0 is a reserved empty record, so that a node's work word 0 means none.
struct StreamRequestRecord
{
    Resource* mResource = nullptr;
    uint16_t mPriority = 0;
    uint16_t mImportance = 0;
};

class StreamingRequestPass
{
public:
    explicit StreamingRequestPass(StreamingTables& tables);
    StreamingRequestPass(const StreamingRequestPass&) = delete;
    StreamingRequestPass& operator=(const StreamingRequestPass&) = delete;

    // A second request for the same resource keeps the nearer priority and the higher importance.
    void Add(Resource* resource, uint16_t priority, uint16_t importance);
    // Step 1: each request's importance is written to its node and carried down to the nodes below; below an
    // exclusive root it goes to every resident node instead.
    void PropagateImportance();
    // Step 2: the requests of nodes not yet complete reach their children, generation by generation, a child keeping
    // the nearest priority and highest importance of its generation; a complete node near enough and in use marks
    // everything below it as used in the pass.
    void PropagatePriorities();
    // Step 3: the pending table is made afresh from the records, which are cleared.
    void BuildPendingReads();
    // Drops every record and the work words that pointed at them.
    void Clear();
    int GetCount() const { return mRequests.GetCount(); }

private:
    StreamingTables& mTables;
    Array<StreamRequestRecord> mRequests;
};
