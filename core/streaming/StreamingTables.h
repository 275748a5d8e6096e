#pragma once

#include "base/containers/Array.h"
#include "base/containers/HashMap.h"
#include "core/streaming/Resource.h"
#include "core/streaming/StreamingGraph.h"

#include <cstdint>

class StreamingClient;
class StreamingManager;

// What the parts of the streaming manager share: the resource graph, the budget of each resource class, where each
// resource's data lies and the reads the last request pass left pending. The manager owns the one instance; the
// request pass, the file jobs and the scheduler hold a reference to it and change it only inside one of the manager's
// calls, on the manager's thread. It reads no file and decides nothing: every rule lives in the parts.

// Data sizes are counted in class budgets, and read, in multiples of this.
constexpr uint32_t kStreamAlignment = 64;
// A request due within less than this many milliseconds is due now: a resident resource so requested counts as used
// in the pass, and its read is started whatever its size.
constexpr uint16_t kStreamDuePriority = 51;

inline uint32_t AlignStreamSize(uint32_t size)
{
    return (size + kStreamAlignment - 1) & ~(kStreamAlignment - 1);
}

// The record of one registered resource class: its memory provider and its byte counters. Every count is of sizes
// rounded up to 64 bytes. A class is full when provider size - reserve < used + the bytes wanted.
struct StreamClass
{
    StreamingClient* mProvider = nullptr;
    // Data of resident resources and of reads in progress.
    uint32_t mUsedBytes = 0;
    // Read jobs not yet retired.
    uint32_t mQueuedBytes = 0;
    // Reads issued and not completed.
    uint32_t mInFlightBytes = 0;
    // What the provider must keep free.
    uint32_t mReserveBytes = 0;
};

// Where a resource's data lies: a file of the manager's file list, the data size and up to four copies, by offset,
// ascending. Reads use the first.
struct StreamLocation
{
    int32_t mFileIndex = 0;
    uint32_t mSize = 0;
    int32_t mOffsetCount = 0;
    uint32_t mOffsets[4] = {};
};

// A read wanted but not started.
struct PendingRead
{
    uint16_t mPriority = 0;
    uint16_t mImportance = 0;
    uint32_t mFileIndex = 0;
    uint32_t mOffset = 0;
    uint32_t mSize = 0;
    // The pass that made it.
    uint32_t mTime = 0;
};

// A read chosen for starting: the pending read with the resource it is kept for.
struct QueuedRead : PendingRead
{
    Resource* mResource = nullptr;
};

struct StreamingTables
{
    using LocationTable = HashMap<Resource*, StreamLocation, ResourceKeyPolicy>;
    using PendingTable = HashMap<Resource*, PendingRead, ResourceKeyPolicy>;

    // The manager is what resources are asked about when node states are refreshed.
    explicit StreamingTables(StreamingManager* manager);
    StreamingTables(const StreamingTables&) = delete;
    StreamingTables& operator=(const StreamingTables&) = delete;

    // The class record of the resource's node; -1 without a node or when its class has no record.
    int GetNodeClass(Resource* resource) const;
    // Whether the class's provider, less its reserve, holds the class's used bytes and `bytes` more.
    bool ClassHasRoom(int classIndex, uint32_t bytes) const;
    uint32_t GetQueuedBytes() const;
    // The graph's ready and complete bits, recomputed when a change since the last refresh may have moved them.
    void RefreshIfNeeded();
    // Replaces the node's load state (none, queued, reading, unload pending).
    void SetLoadState(int node, uint16_t state);
    // Empty the table and give its memory back, so that one large pass or level leaves no large table behind.
    void ResetPending();
    void ResetLocations();

    StreamingManager* mManager;
    StreamingGraph mGraph;
    Array<StreamClass> mClasses;
    LocationTable mLocations;
    PendingTable mPending;
    // When the current request pass began; a node whose time equals it was used in this pass.
    uint32_t mPassStart = 0;
    // False once a resource came or went, until the next refresh.
    bool mNodeStateValid = false;
};
