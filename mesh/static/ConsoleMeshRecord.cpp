/*
 * Loads a mesh record, owns its memory blocks and carries them through caching and moves, leaving
 * the batches to the derived class through virtual calls. Read takes the parts in their stored
 * order and either finishes with a cache state or goes through Fail, which empties the mesh.
 * HandleCacheEvent and Relocate work on the same blocks and state afterwards. Both derive from the
 * last drawn frame how long memory must stay intact, so drawing code has to keep that frame
 * current.
 */
#include "mesh/static/ConsoleMeshRecord.h"

#include "core/streaming/Resource.h"
#include "host/system/GuestMemory.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace
{

constexpr size_t kMessageBytes = 256;

} // namespace

// The two names are kept as pointers, not copied, so they must outlive the mesh; string literals
// do.
ConsoleMeshRecord::ConsoleMeshRecord(const char* kindName, const char* tableName, uint32_t minBatchRecordBytes,
                                     const ConsoleMeshCacheRules& rules)
    : mKindName(kindName), mTableName(tableName), mMinBatchRecordBytes(minBatchRecordBytes), mRules(rules),
      mCacheState(rules.mInitialState)
{
}

ConsoleMeshRecord::~ConsoleMeshRecord()
{
    // The derived part is already gone here, so DestroyBatches can no longer be called.
    DestroyBlocks();
}

void ConsoleMeshRecord::DestroyBlocks()
{
    for (ResourceMemoryBlock* block : mBlocks)
    {
        delete block;
    }
    // Emptying the list lets Read, Fail and the destructor each call this without deleting a block
    // twice.
    mBlocks.Clear(false);
}

const char* ConsoleMeshRecord::ReadTail(ConsoleStaticMeshSource&)
{
    return nullptr;
}

bool ConsoleMeshRecord::Fail(ConsoleStaticMeshSource& source, const char* format, ...)
{
    char message[kMessageBytes];
    va_list arguments;
    va_start(arguments, format);
    // Text beyond 255 characters is cut; the result is still terminated.
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    source.Fail(message);
    // Batches go first because their tables point into the blocks.
    DestroyBatches();
    DestroyBlocks();
    return false;
}

bool ConsoleMeshRecord::Read(ConsoleStaticMeshSource& source)
{
    DestroyBatches();
    DestroyBlocks();
    // Set before the first possible failure, so Fail has no state to reset.
    mCacheState = StaticMeshCacheState::NotCached;

    if (const char* error = ReadConsoleMeshBlocks(source, mBlocks))
    {
        return Fail(source, "%s", error);
    }
    const bool streamed = source.IsDataStreamed();

    uint32_t batchCount = 0;
    if (!source.ReadAlignedWord(batchCount))
    {
        return Fail(source, "the %s record ends before its batch count", mKindName);
    }
    // The product is taken in 64 bits: with 24-byte records a count of 178956971 would wrap to 8
    // in 32 bits and pass.
    if (uint64_t(batchCount) * mMinBatchRecordBytes > source.GetRemaining())
    {
        return Fail(source, "the %s record's batch count is larger than the record can hold", mKindName);
    }
    for (uint32_t i = 0; i < batchCount; ++i)
    {
        if (!ReadBatch(source))
        {
            return Fail(source, "the %s record ends inside a batch", mKindName);
        }
    }

    uint8_t flags[3];
    if (!source.ReadBytes(flags, sizeof(flags)))
    {
        return Fail(source, "the %s record ends before its flags", mKindName);
    }
    mLit = flags[0] != 0;
    mDirectionalLights = flags[1] != 0;
    mMaterialLightColors = flags[2] != 0;
    source.Align(kTableAlignment);
    if (const char* error = ReadTail(source))
    {
        return Fail(source, "%s", error);
    }

    // By default streamed data skips the layout here, as its blocks are filled later. Under the
    // other rule only deferral decides, whatever the streaming.
    const bool layOut = mRules.mLayOutUnlessDeferred ? !source.IsDataDeferred() : !streamed;
    if (layOut && !LayOutAndRelocate())
    {
        return Fail(source, "the %s's %s tables do not fit its blocks", mKindName, mTableName);
    }
    // Data that came with a deferring file is held but not laid out: its batches have no tables and draw nothing
    // until streamed data arrives.
    mCacheState = streamed ? StaticMeshCacheState::NotCached : StaticMeshCacheState::Cached;
    return true;
}

bool ConsoleMeshRecord::HandleCacheEvent(ResourceCacheMemory& cache, int event, Array<ReadChunk>* chunks,
                                         int32_t currentFrame)
{
    // Last drawn in frame 100 and now in frame 102 leaves 100 + 4 - 102 = 2 frames; from frame 104
    // on it is 0.
    const int32_t keepFrames = std::max<int32_t>(0, mLastDrawnFrame + kFramesInFlight - currentFrame);
    char unfit[kMessageBytes];
    std::snprintf(unfit, sizeof(unfit), "A streamed %s's data does not fit its %s tables; it is not used", mKindName,
                  mTableName);
    // The private ConsoleMeshTables base converts only inside this class, so the mesh is handed
    // over as its own table layer from here.
    return HandleConsoleMeshCacheEvent(mBlocks, mCacheState, *this, cache, event, chunks, keepFrames, unfit,
                                       mRules.mBeginInAnyState);
}

void ConsoleMeshRecord::RebaseSlot(const MemoryMove& move, void** slot)
{
    RelocatePointer(move, slot);
}

void ConsoleMeshRecord::RebaseAddress(const MemoryMove& move, uint32_t& address)
{
    const uint32_t oldStart = GuestAddr(move.mOldStart);
    const uint32_t oldEnd = GuestAddr(move.mOldEnd);
    // The end is exclusive: moving 0x1000-0x2000 to 0x5000 turns 0x1010 into 0x5010 and leaves
    // 0x2000 alone.
    if (address >= oldStart && address < oldEnd)
    {
        address = GuestAddr(move.mNewStart) + (address - oldStart);
    }
}

int32_t ConsoleMeshRecord::Relocate(const MemoryMove& move, int32_t currentFrame)
{
    // This is only the question whether the mesh may move, so nothing is changed.
    if (move.mNewStart == nullptr)
    {
        return IsCached() ? 1 : 0;
    }
    for (ResourceMemoryBlock* block : mBlocks)
    {
        RebasePointer(move, block->mAddress);
    }
    RelocateBatches(move);
    return std::max<int32_t>(0, mLastDrawnFrame + kFramesInFlight - currentFrame);
}

uint32_t ConsoleMeshRecord::GetMemorySize() const
{
    // Counts listed sizes whether or not a block has memory yet.
    uint32_t total = 0;
    for (const ResourceMemoryBlock* block : mBlocks)
    {
        total += block->mSize;
    }
    return total;
}
