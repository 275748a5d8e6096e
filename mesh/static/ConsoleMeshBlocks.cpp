/*
 * Builds a mesh's block list from its record and then carries the same blocks through the
 * streaming events. A begin lists one chunk of memory per block, and a complete pairs chunks and
 * blocks by index, so both lists must keep their order in between. Listed memory belongs to the
 * chunk list until a complete hands it to the blocks, and the tables are laid out only after that.
 */
#include "mesh/static/ConsoleMeshBlocks.h"

#include "mesh/static/ConsoleStaticMesh.h"

#include "base/system/Report.h"
#include "core/streaming/Resource.h"
#include "mesh/static/ConsoleStaticMeshSource.h"

namespace
{
constexpr const char* kReportCategory = "Mesh";
// A block index is one byte in the tables.
constexpr uint32_t kMaxBlocks = 256;
constexpr uint32_t kBlockSizeBytes = 4;
} // namespace

const char* ReadConsoleMeshBlocks(ConsoleStaticMeshSource& source, ResourceMemoryBlockList& blocks)
{
    uint32_t blockCount = 0;
    if (!source.ReadAlignedWord(blockCount))
    {
        return "the mesh record ends before its block count";
    }
    // Tested before the loop so that a corrupt count cannot drive its allocations. A count of 256
    // passes, as indices run from 0 to 255, and three blocks need 12 bytes left for their sizes.
    if (blockCount > kMaxBlocks || uint64_t(blockCount) * kBlockSizeBytes > source.GetRemaining())
    {
        return "the mesh record's block count is larger than the record can hold";
    }
    for (uint32_t i = 0; i < blockCount; ++i)
    {
        auto* block = new ResourceMemoryBlock;
        // Listed before its size is read, so that the caller can destroy it if the read fails.
        blocks.Add(block);
        uint32_t size = 0;
        if (!source.ReadAlignedWord(size))
        {
            return "the mesh record ends inside its block sizes";
        }
        block->mSize = size;
    }
    const bool streamed = source.IsDataStreamed();
    for (ResourceMemoryBlock* block : blocks)
    {
        if (streamed)
        {
            block->mFromCache = true;
            continue;
        }
        // Checked before allocating, since the size comes straight from the record. With 100 bytes
        // left, sizes 60 and 50 fail at the second block, when 40 remain.
        if (block->mSize > source.GetRemaining())
        {
            return "a mesh block runs past the end of its record";
        }
        if (!block->Allocate(nullptr, block->mSize, false) || !source.ReadBytes(block->mAddress, block->mSize))
        {
            return "a mesh block could not be read";
        }
    }
    return nullptr;
}

bool HandleConsoleMeshCacheEvent(ResourceMemoryBlockList& blocks, StaticMeshCacheState& state,
                                 ConsoleMeshTables& tables, ResourceCacheMemory& cache, int event,
                                 Array<ReadChunk>* chunks, int32_t keepFrames, const char* unfitMessage,
                                 bool beginInAnyState)
{
    // Clearing the list along with the notifications keeps a later event from giving the same
    // memory back twice. Only an unload can do without a chunk list.
    auto giveBackListed = [&]()
    {
        for (const ReadChunk& chunk : *chunks)
        {
            cache.Notify(chunk.mDestination, 0);
        }
        chunks->Clear(false);
    };
    switch (event)
    {
        case StreamBegin:
            if (state != StaticMeshCacheState::NotCached && !beginInAnyState)
            {
                return false;
            }
            for (const ResourceMemoryBlock* block : blocks)
            {
                void* address = cache.Query(block->mSize);
                if (address == nullptr)
                {
                    giveBackListed();
                    return false;
                }
                chunks->Add(ReadChunk{address, block->mSize});
            }
            // Set only once every block has its memory; a failed query leaves the state as it was.
            state = StaticMeshCacheState::Loading;
            return true;
        case StreamAbort:
            giveBackListed();
            state = StaticMeshCacheState::NotCached;
            return true;
        case StreamComplete:
        {
            if (state != StaticMeshCacheState::Loading)
            {
                return false;
            }
            // Everything is compared before any block changes. With two blocks, a repeated begin
            // leaves four chunks, and the count alone refuses them.
            bool matches = chunks->GetCount() == blocks.GetCount();
            bool taken = false;
            for (int i = 0; matches && i < chunks->GetCount(); ++i)
            {
                matches = (*chunks)[i].mDestination != nullptr && (*chunks)[i].mSize == blocks[i]->mSize;
            }
            if (matches)
            {
                for (int i = 0; i < chunks->GetCount(); ++i)
                {
                    // The data a block held goes back to its owner; display lists in flight may still read the
                    // provider's.
                    blocks[i]->Release(&cache, blocks[i]->mFromCache, keepFrames);
                    blocks[i]->mAddress = static_cast<uint8_t*>((*chunks)[i].mDestination);
                    // Set after Release, which needs the old value to tell heap memory from the
                    // provider's.
                    blocks[i]->mFromCache = true;
                }
                taken = true;
                matches = tables.LayOutAndRelocate();
            }
            if (!matches)
            {
                // Data that fails its checks is never drawn: the listed memory goes back and the mesh stays not
                // cached. A list that was not taken leaves the blocks' memory with them, for the unload to give back.
                ReportUnder(kReportCategory, "%s", unfitMessage);
                for (ResourceMemoryBlock* block : blocks)
                {
                    if (taken && block->mFromCache)
                    {
                        // The address is also in the chunk list, which gives it back below; a
                        // block still holding it would release it again at unload.
                        block->mAddress = nullptr;
                    }
                }
                giveBackListed();
                state = StaticMeshCacheState::NotCached;
                return false;
            }
            // The blocks own the memory now, so the list is emptied without notifying the cache.
            chunks->Clear(false);
            state = StaticMeshCacheState::Cached;
            return true;
        }
        case StreamUnload:
            // The tables hold addresses inside the blocks, so they go before the memory does.
            tables.ClearTables();
            for (ResourceMemoryBlock* block : blocks)
            {
                // Heap memory of a record that came with its data is never the provider's to take: it stays with the
                // mesh until the mesh goes (or streamed data replaces it).
                if (block->mFromCache)
                {
                    block->Release(&cache, true, keepFrames);
                }
            }
            state = StaticMeshCacheState::NotCached;
            return true;
        default:
            return false;
    }
}
