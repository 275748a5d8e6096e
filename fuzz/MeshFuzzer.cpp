// Console static and skinned mesh records from outside: the record reader must take any bytes, refuse what does not
// fit, and leave a cached mesh only when every table, block index and chain lies inside its blocks (for skinned
// meshes also every bone table, with 1 to 36 bones). The same checks hold for block data that arrives later through
// the cache events, and after the pool moves a block. A cached skinned mesh's elements are then drawn into a display
// list with a small skeleton, whose bone count the drawn bone indices must respect.
//
// Blend-shape geometry blobs from outside: the reader must refuse whatever does not fit whole (leaving no geometry),
// and what it keeps must build, with every shape at full and at half weight and with a small skeleton that may lack
// bones the palettes name, without leaving the vertex arrays.
//
// Input: one byte of mode (bit 0: the block data is streamed; bit 1: a skinned mesh record; bit 2: a blend-shape
// blob instead of a record), then the record or the blob; streamed block data is filled from the record's own bytes,
// repeated.

#include "anim/skeletal/Skeleton.h"
#include "base/files/MemoryBufferStream.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Heap.h"
#include "core/streaming/Resource.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "host/system/GuestMemory.h"
#include "mesh/skinned/ConsoleSkinnedMesh.h"
#include "mesh/skinned/SkinnedBlendShapeResource.h"
#include "mesh/static/ConsoleStaticMesh.h"
#include "render/core/DisplayListBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Larger streamed blocks are not worth the time.
constexpr uint32_t kLargestStreamedBlock = 1 << 20;
constexpr uint8_t kModeStreamed = 1;
constexpr uint8_t kModeSkinned = 2;
constexpr uint8_t kModeBlendShape = 4;
// The weights a build is given; blobs with more shapes are built without weights.
constexpr int kFuzzShapeWeights = 8;
// The skeleton the skinned elements are drawn with, and the display list they are drawn into.
constexpr int kFuzzSkeletonBones = 4;
constexpr uint32_t kListBytes = 1 << 16;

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

// Every element of a cached skinned mesh names a chain start and a whole bone table inside their blocks, and draws
// (or is refused) without leaving its bone tables.
void CheckTables(const ConsoleSkinnedMesh& mesh)
{
    if (!mesh.IsCached())
    {
        return;
    }
    const ResourceMemoryBlockList& blocks = mesh.GetBlocks();
    auto inBlock = [&](uint32_t block, uint32_t address, uint64_t bytes)
    {
        Check(block < uint32_t(blocks.GetCount()));
        const uint32_t start = GuestAddr(blocks[block]->mAddress);
        Check(address >= start && address + bytes <= uint64_t(start) + blocks[block]->mSize);
    };
    auto* list = static_cast<uint8_t*>(Heap::AllocateAligned(kListBytes, 16));
    DisplayListBuilder builder{};
    const Matrix4x4 matrices[kFuzzSkeletonBones] = {Matrix4x4::Identity, Matrix4x4::Identity, Matrix4x4::Identity,
                                                    Matrix4x4::Identity};
    for (const SkinnedBatch* batch : mesh.GetBatches())
    {
        if (batch->mElementCount == 0)
        {
            continue;
        }
        Check(batch->mChainAddresses != nullptr && batch->mBoneCounts != nullptr);
        for (uint32_t i = 0; i < batch->mElementCount; ++i)
        {
            const uint32_t bones = batch->mBoneCounts[i];
            Check(bones >= 1 && bones * kSkinnedBoneQwords <= 255);
            inBlock(batch->mChainBlocks[i], batch->mChainAddresses[i], 16);
            inBlock(batch->mBoneBlocks[i], batch->mBoneTables[i], uint64_t(bones) * sizeof(SkinnedBoneEntry));
            const SkinnedBoneEntry* entries = mesh.GetBoneTable(*batch, int(i));
            bool known = true;
            for (uint32_t b = 0; b < bones; ++b)
            {
                known = known && entries[b].mBone < uint32_t(kFuzzSkeletonBones);
            }
            builder.Begin(list, kListBytes);
            Check(AppendSkinnedElement(builder, batch->mChainAddresses[i], entries, int(bones), matrices,
                                       kFuzzSkeletonBones, matrices, kFuzzSkeletonBones) == known);
        }
    }
    Heap::Free(list);
}

// Moves block 0 as the pool would and checks the tables again.
template <typename Mesh>
void MoveFirstBlock(Mesh& mesh)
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

template <typename Mesh>
int RunMesh(std::vector<uint8_t>& record, bool streamed)
{
    Mesh mesh;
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

// A chain of kFuzzSkeletonBones bones (no reference taken).
Skeleton* MakeFuzzSkeleton()
{
    auto* skeleton = new Skeleton();
    for (int b = 0; b < kFuzzSkeletonBones; ++b)
    {
        StaticBone bone;
        bone.mName.Format("b%d", b);
        if (b > 0)
        {
            bone.mParentName.Format("b%d", b - 1);
        }
        bone.mFlags = kBoneRot;
        skeleton->GetBones().Add(bone);
    }
    Check(skeleton->BuildBoneTables());
    return skeleton;
}

int RunBlendShapes(std::vector<uint8_t>& blob)
{
    Skeleton* skeleton = MakeFuzzSkeleton();
    skeleton->AddRef();
    auto* mesh = new SkinnedBlendShapeResource();
    mesh->AddRef();
    mesh->SetSkeleton(skeleton);
    mesh->AddMaterial(nullptr);
    MemoryBufferStream stream(false, blob.data(), uint32_t(blob.size()));
    if (!mesh->ReadGeometry(stream))
    {
        Check(mesh->GetParts().IsEmpty() && mesh->GetShapes().IsEmpty());
    }
    else
    {
        Check(mesh->IsCached() == (!mesh->GetParts().IsEmpty() && !mesh->GetShapes().IsEmpty()));
        const Matrix4x4 matrices[kFuzzSkeletonBones] = {Matrix4x4::Identity, Matrix4x4::Identity, Matrix4x4::Identity,
                                                        Matrix4x4::Identity};
        // The build reads one weight per shape: more shapes than there are weights are built without weights.
        const bool weighted = mesh->GetShapes().GetCount() <= kFuzzShapeWeights;
        float weights[kFuzzShapeWeights];
        for (float weight : {1.0f, 0.5f})
        {
            std::fill(weights, weights + kFuzzShapeWeights, weight);
            mesh->BuildVertices(matrices, weighted ? weights : nullptr);
        }
        mesh->ClearGeometry();
        Check(!mesh->IsCached());
    }
    mesh->Release();
    skeleton->Release();
    return 0;
}

int RunInput(const uint8_t* data, size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    if ((data[0] & kModeBlendShape) != 0)
    {
        std::vector<uint8_t> blob(data + 1, data + size);
        return RunBlendShapes(blob);
    }
    const bool streamed = (data[0] & kModeStreamed) != 0;
    std::vector<uint8_t> record(data + 1, data + size);
    return (data[0] & kModeSkinned) != 0 ? RunMesh<ConsoleSkinnedMesh>(record, streamed)
                                         : RunMesh<ConsoleStaticMesh>(record, streamed);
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
