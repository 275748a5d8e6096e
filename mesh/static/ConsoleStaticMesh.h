#pragma once

#include "base/containers/Array.h"
#include "base/math/Matrix.h"
#include "mesh/static/ConsoleMeshRecord.h"
#include "mesh/static/ConsoleStaticMeshSource.h"
#include "mesh/static/ResourceMemoryBlock.h"

#include <cstdint>

class Material;
class Resource;
class StreamingManager;
struct MemoryMove;
struct ReadChunk;

// The stored form of a precompiled static mesh and its caching. The geometry lies in memory blocks as chains of DMA
// packets for vector unit 1, grouped in batches by material; block 0 starts with every batch's packet tables (chain
// addresses, quantised packet boxes, block indices). The blocks either come with the object-file record or are
// streamed later into the provider's memory through the cache events; once a block has memory the tables are laid out
// and every chain offset is turned into an address (relocation). The provider may move a block later; the mesh then
// rebases every pointer and address into it.
//
// Everything that comes from the file is checked before use: counts against what the record holds, every table
// against block 0, every block index against the block list, every chain offset against its block, and every chain is
// walked tag by tag (position-independent CNT and RET tags only, ending in the clip-flag code) before the mesh is
// drawable. A mesh that fails a check is reported and stays not cached; nothing is patched. Main thread only.

// The quantised box of a batch or packet: minimum x, y, z, then maximum x, y, z.
struct QuantisedBox
{
    int16_t mMin[3] = {};
    int16_t mMax[3] = {};
};
static_assert(sizeof(QuantisedBox) == 12, "packet bounds are stored as 12-byte records");

// One material group of the mesh and its packet tables (in block 0, null while the blocks have no memory).
struct StaticMeshBatch
{
    StaticMeshBatch() = default;
    StaticMeshBatch(const StaticMeshBatch&) = delete;
    StaticMeshBatch& operator=(const StaticMeshBatch&) = delete;
    // The material reference is released.
    ~StaticMeshBatch();

    // The key byte's bit that asks for program key flag 0x100.
    static constexpr uint8_t kKeyByteExtraFlag = 0x10;

    // A bare pointer that holds a counted reference: the object reader stores it by address once the file is read and
    // takes the reference, so the batch and its mesh's reference replacement point it elsewhere through ResetCounted.
    Material* mMaterial = nullptr;
    uint32_t mWord = 0;
    uint16_t mPacketCount = 0;
    uint8_t mSpare = 0;
    uint8_t mKeyByte = 0;
    QuantisedBox mBox;
    const QuantisedBox* mPacketBounds = nullptr;
    // Guest addresses of the chains once relocated, offsets into their blocks before.
    uint32_t* mPacketAddresses = nullptr;
    const uint8_t* mPacketBlocks = nullptr;

    // The bytes of the batch's tables: addresses, bounds and block indices.
    uint32_t GetTableSize() const { return mPacketCount * (4u + 12u + 1u); }
};

class ConsoleStaticMesh : public ConsoleMeshRecord
{
public:
    // The code every stored chain ends with: it unpacks the word after the call (the clip flags) to 0x1EE.
    static constexpr uint32_t kClipFlagsUnpack = 0x6501C1EE;

    ConsoleStaticMesh();
    ~ConsoleStaticMesh() override;

    const Array<StaticMeshBatch*>& GetBatches() const { return mBatches; }
    const Matrix4x4& GetQuantisationMatrix() const { return mQuantisationMatrix; }
    const uint32_t* GetQuantisationQuadword() const { return mQuantisationQuadword; }

    // Every batch's material, one entry per batch (null included).
    void CollectMaterials(Array<Material*>& materials) const;

private:
    void DestroyBatches() override;
    bool ReadBatch(ConsoleStaticMeshSource& source) override;
    // The quantisation matrix and quadword.
    const char* ReadTail(ConsoleStaticMeshSource& source) override;
    void RelocateBatches(const MemoryMove& move) override;
    // Lays out the tables of every batch in block 0 and adds each chain's block address, after checking every table,
    // block index, offset and chain; false (reported) leaves the tables null.
    [[nodiscard]] bool LayOutAndRelocate() override;
    void ClearTables() override;

    alignas(16) Matrix4x4 mQuantisationMatrix;
    alignas(16) uint32_t mQuantisationQuadword[4] = {};
    Array<StaticMeshBatch*> mBatches;
};
