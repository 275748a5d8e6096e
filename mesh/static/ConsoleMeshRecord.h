#pragma once

#include "base/containers/Array.h"
#include "mesh/static/ConsoleMeshBlocks.h"
#include "mesh/static/ConsoleStaticMeshSource.h"
#include "mesh/static/ResourceMemoryBlock.h"

#include <cstdint>

struct MemoryMove;
struct ReadChunk;

// The cache states of a console mesh; only a cached mesh draws and only its blocks may move.
enum class StaticMeshCacheState : uint32_t
{
    NotCached = 0,
    Loading = 1,
    Cached = 2,
};

// Where the mesh kinds differ in their caching.
struct ConsoleMeshCacheRules
{
    // The state of a mesh that has read no record.
    StaticMeshCacheState mInitialState = StaticMeshCacheState::NotCached;
    // A begin is taken whatever the state (a cached mesh loads its data again); otherwise only when not cached.
    bool mBeginInAnyState = false;
    // The tables are laid out when the file does not defer its contents; otherwise whenever the data came with the
    // record.
    bool mLayOutUnlessDeferred = false;
};

// The part of a console mesh (static or skinned) that does not depend on its batches: the record's blocks, flags and
// cache state, the reading of the record, the streaming manager's cache events, and moves of the blocks. A mesh kind
// supplies the primitives on its batches: reading one, destroying them all, laying their tables out in the blocks
// (ConsoleMeshTables), carrying them through a move, and whatever its record holds after the flags.
//
// The record is the block list, an aligned batch count, the batches, three flag bytes (lit, directional lights,
// material light colours) and the kind's tail. Counts are checked against what the record holds before anything is
// made; a malformed record is reported through the source and leaves the mesh empty and not cached. Main thread only.
class ConsoleMeshRecord : private ConsoleMeshTables
{
public:
    // The frames after its last draw during which a display list may still read the mesh's blocks.
    static constexpr int32_t kFramesInFlight = 4;

    ConsoleMeshRecord(const ConsoleMeshRecord&) = delete;
    ConsoleMeshRecord& operator=(const ConsoleMeshRecord&) = delete;
    // The blocks go here; a kind destroys its batches in its own destructor.
    ~ConsoleMeshRecord() override;

    // Reads the record's extra data: blocks (with their data unless it is streamed), batches, flags and the kind's
    // tail; the tables are laid out at once unless the data is streamed. False, reported, when the record is
    // malformed; the mesh is then left empty and not cached.
    [[nodiscard]] bool Read(ConsoleStaticMeshSource& source);
    // The streaming manager's cache events (begin, abort, complete, unload); the chunks list the blocks' memory.
    [[nodiscard]] bool HandleCacheEvent(ResourceCacheMemory& cache, int event, Array<ReadChunk>* chunks,
                                        int32_t currentFrame);
    // The provider's move question (new start null: may it move?) and move (rebase; frames the old copy must stay
    // intact).
    int32_t Relocate(const MemoryMove& move, int32_t currentFrame);

    // The bytes of the blocks.
    uint32_t GetMemorySize() const;
    StaticMeshCacheState GetCacheState() const { return mCacheState; }
    bool IsCached() const { return mCacheState == StaticMeshCacheState::Cached; }
    const ResourceMemoryBlockList& GetBlocks() const { return mBlocks; }
    bool IsLit() const { return mLit; }
    bool HasDirectionalLights() const { return mDirectionalLights; }
    bool HasMaterialLightColors() const { return mMaterialLightColors; }
    int32_t GetLastDrawnFrame() const { return mLastDrawnFrame; }
    void SetLastDrawnFrame(int32_t frame) { mLastDrawnFrame = frame; }

protected:
    // The names the reports use: the kind ("mesh" reads "the mesh record ends ...") and what its tables hold
    // ("packet": "the mesh's packet tables do not fit its blocks"); the smallest record a batch can have.
    ConsoleMeshRecord(const char* kindName, const char* tableName, uint32_t minBatchRecordBytes,
                      const ConsoleMeshCacheRules& rules = ConsoleMeshCacheRules());

    // The kind's primitives.
    virtual void DestroyBatches() = 0;
    // Adds one batch to the kind's list and reads it; false when the record ends inside it (the batch stays in the
    // list for DestroyBatches).
    virtual bool ReadBatch(ConsoleStaticMeshSource& source) = 0;
    // What the record holds after the flags (aligned); null when it was read, else what was wrong. Nothing by default.
    virtual const char* ReadTail(ConsoleStaticMeshSource& source);
    // Rebases the batches' table pointers (RebasePointer) and the guest addresses in them (RebaseAddress).
    virtual void RelocateBatches(const MemoryMove& move) = 0;

    // A pointer into the memory that moved now points into its new place.
    template <typename T>
    static void RebasePointer(const MemoryMove& move, T*& pointer)
    {
        void* slot = const_cast<void*>(static_cast<const void*>(pointer));
        RebaseSlot(move, &slot);
        pointer = static_cast<T*>(slot);
    }
    // A guest address into the memory that moved now addresses its new place.
    static void RebaseAddress(const MemoryMove& move, uint32_t& address);

    // The record's tables, aligned like every table in the blocks.
    static constexpr uint32_t kTableAlignment = 4;

private:
    static void RebaseSlot(const MemoryMove& move, void** slot);
    void DestroyBlocks();
    // Reports the message through the source, then empties the mesh; always false.
    bool Fail(ConsoleStaticMeshSource& source, const char* format, ...) __attribute__((format(printf, 3, 4)));

    const char* mKindName;
    const char* mTableName;
    uint32_t mMinBatchRecordBytes;
    ConsoleMeshCacheRules mRules;
    bool mLit = false;
    bool mDirectionalLights = false;
    bool mMaterialLightColors = false;
    int32_t mLastDrawnFrame = 0;
    StaticMeshCacheState mCacheState;
    ResourceMemoryBlockList mBlocks;
};
