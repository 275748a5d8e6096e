#pragma once

#include "base/containers/Array.h"
#include "mesh/static/ResourceMemoryBlock.h"

#include <cstdint>

class ConsoleStaticMeshSource;
enum class StaticMeshCacheState : uint32_t;
struct ReadChunk;

// What the console meshes (static and skinned) share of their blocks: reading the block list of a record and the
// streaming manager's cache events. The mesh kinds differ only in the tables they lay out in the blocks, which the
// cache events reach through ConsoleMeshTables. Main thread only.

// Reads the block count, the block sizes and, unless the record's data is streamed, every block's contents into heap
// memory; streamed blocks are marked as the provider's. Null on success, else what was wrong (the blocks read so far
// stay in the list for the caller to destroy).
[[nodiscard]] const char* ReadConsoleMeshBlocks(ConsoleStaticMeshSource& source, ResourceMemoryBlockList& blocks);

// The tables a mesh lays out in its blocks.
class ConsoleMeshTables
{
public:
    virtual ~ConsoleMeshTables() = default;
    // Checks the tables against the blocks and turns their offsets into addresses; false leaves them cleared.
    [[nodiscard]] virtual bool LayOutAndRelocate() = 0;
    virtual void ClearTables() = 0;
};

// One cache event (begin, abort, complete, unload) on the blocks: begin asks the memory for every block (from the
// not-cached state only, unless beginInAnyState), abort gives the listed memory back, complete takes the listed memory
// as the blocks, giving back what they held (the provider's after keepFrames frames), and lays the tables out (data
// that does not fit is reported with unfitMessage, given back and never drawn), unload gives the provider's blocks
// back after keepFrames frames. A list that does not match the blocks one for one is never taken, so memory of a
// repeated begin goes back with the rest. False for a refused or unknown event.
[[nodiscard]] bool HandleConsoleMeshCacheEvent(ResourceMemoryBlockList& blocks, StaticMeshCacheState& state,
                                               ConsoleMeshTables& tables, ResourceCacheMemory& cache, int event,
                                               Array<ReadChunk>* chunks, int32_t keepFrames, const char* unfitMessage,
                                               bool beginInAnyState);
