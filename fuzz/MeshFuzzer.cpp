// Console static mesh records from outside: the record reader must take any bytes, refuse what does not fit, and
// leave a cached mesh only when every packet table, block index and chain lies inside its blocks. The same checks
// hold for block data that arrives later through the cache events, and after the pool moves a block.
//
// Input: one byte of mode (bit 0: the block data is streamed), then the record; streamed block data is filled from
// the record's own bytes, repeated.

#include "base/system/ConsoleSystem.h"
#include "base/system/Heap.h"
#include "core/streaming/Resource.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "host/system/GuestMemory.h"
#include "mesh/static/ConsoleStaticMesh.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Larger streamed blocks are not worth the time.
constexpr uint32_t kLargestStreamedBlock = 1 << 20;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

class HeapCacheMemory : public ResourceCacheMemory
{
public:
    void* Query(uint32_t size) override
    {
        return size <= kLargestStreamedBlock ? Heap::AllocateAligned(size == 0 ? 1 : size, 64) : nullptr;
    }
    void Notify(void* block, int) override { Heap::Free(block); }
};

// Every packet of a cached mesh names a chain start inside its block.
void CheckTables(const ConsoleStaticMesh& mesh)
{
    if (!mesh.IsCached())
    {
        return;
    }
    const ResourceMemoryBlockList& blocks = mesh.GetBlocks();
    for (const StaticMeshBatch* batch : mesh.GetBatches())
    {
        if (batch->mPacketCount == 0)
        {
            continue;
        }
        Check(batch->mPacketAddresses != nullptr && batch->mPacketBlocks != nullptr);
        const uint8_t* first = blocks[0]->mAddress;
        Check(reinterpret_cast<const uint8_t*>(batch->mPacketBlocks) + batch->mPacketCount <= first + blocks[0]->mSize);
        for (uint32_t j = 0; j < batch->mPacketCount; ++j)
        {
            const uint32_t index = batch->mPacketBlocks[j];
            Check(index < uint32_t(blocks.GetCount()));
            const uint32_t start = GuestAddr(blocks[index]->mAddress);
            Check(batch->mPacketAddresses[j] >= start &&
                  batch->mPacketAddresses[j] + 16 <= start + blocks[index]->mSize);
        }
    }
}

// Moves block 0 as the pool would and checks the tables again.
void MoveFirstBlock(ConsoleStaticMesh& mesh)
{
    // A pool never moves an empty allocation.
    if (!mesh.IsCached() || mesh.GetBlocks().IsEmpty() || mesh.GetBlocks()[0]->mAddress == nullptr ||
        mesh.GetBlocks()[0]->mSize == 0)
    {
        return;
    }
    ResourceMemoryBlock& first = *mesh.GetBlocks()[0];
    uint8_t* old = first.mAddress;
    auto* copy = static_cast<uint8_t*>(Heap::AllocateAligned(first.mSize, 64));
    std::memcpy(copy, old, first.mSize);
    Check(mesh.Relocate(MemoryMove{old, nullptr, nullptr}, 0) != 0);
    mesh.Relocate(MemoryMove{old, old + first.mSize, copy}, 0);
    Check(first.mAddress == copy);
    CheckTables(mesh);
    // The old copy was the heap's (loaded with the record) or the cache's: give it back as its owner would.
    Heap::Free(old);
}

int RunInput(const uint8_t* data, size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    const bool streamed = (data[0] & 1) != 0;
    std::vector<uint8_t> record(data + 1, data + size);
    ConsoleStaticMesh mesh;
    ConsoleStaticMeshByteSource source(record.data(), record.size(), streamed);
    if (!mesh.Read(source))
    {
        Check(!mesh.IsCached() && mesh.GetBlocks().IsEmpty() && mesh.GetBatches().IsEmpty());
        return 0;
    }
    CheckTables(mesh);
    if (streamed)
    {
        HeapCacheMemory cache;
        Array<ReadChunk> chunks;
        if (mesh.HandleCacheEvent(cache, StreamBegin, &chunks, 0))
        {
            for (const ReadChunk& chunk : chunks)
            {
                auto* out = static_cast<uint8_t*>(chunk.mDestination);
                for (uint32_t i = 0; i < chunk.mSize && !record.empty(); ++i)
                {
                    out[i] = record[i % record.size()];
                }
            }
            if (mesh.HandleCacheEvent(cache, StreamComplete, &chunks, 0))
            {
                CheckTables(mesh);
                MoveFirstBlock(mesh);
                Check(mesh.HandleCacheEvent(cache, StreamUnload, &chunks, 0));
            }
            else
            {
                Check(!mesh.IsCached() && chunks.IsEmpty());
            }
        }
        Check(!mesh.IsCached());
    }
    else
    {
        MoveFirstBlock(mesh);
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!gSystem)
    {
        CreateSystem();
        gSystem->mReportToMessageBox = 1;
        gSystem->mMessageFunction = Quiet;
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
