#include "mesh/static/ConsoleStaticMesh.h"

#include "base/system/Report.h"
#include "core/streaming/Resource.h"
#include "core/streaming/StreamingManager.h"
#include "host/system/GuestMemory.h"
#include "mesh/static/ConsoleMeshBytes.h"
#include "render/material/Material.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr const char* kReportCategory = "Mesh";

constexpr uint32_t kBatchRecordBytes = 24;
// The batch record after its material reference: word, packet count, spare byte, key byte, box.
constexpr uint32_t kBatchFieldBytes = 20;
constexpr uint32_t kQuantisationMatrixBytes = 64;
constexpr uint32_t kQuantisationQuadwordBytes = 16;
constexpr uint32_t kTableAlignment = 4;
constexpr uint32_t kQuadwordBytes = 16;

using ConsoleMeshBytes::AlignUp;
using ConsoleMeshBytes::LoadWord;

int16_t LoadHalf(const uint8_t* bytes)
{
    return static_cast<int16_t>(ConsoleMeshBytes::LoadHalf(bytes));
}

// A packet's chain also ends its VIF stream with the clip-flag code (the last word the chain transfers).
bool IsValidPacketChain(const uint8_t* block, uint32_t size, uint32_t offset)
{
    const uint64_t end = ConsoleMeshBytes::FindChainEnd(block, size, offset);
    return end != 0 && LoadWord(block + end - 4) == ConsoleStaticMesh::kClipFlagsUnpack;
}

} // namespace

StaticMeshBatch::~StaticMeshBatch()
{
    if (mMaterial != nullptr)
    {
        mMaterial->Release();
    }
}

ConsoleStaticMesh::~ConsoleStaticMesh()
{
    DestroyBatches();
    DestroyBlocks();
}

void ConsoleStaticMesh::DestroyBlocks()
{
    for (ResourceMemoryBlock* block : mBlocks)
    {
        delete block;
    }
    mBlocks.Clear(false);
}

void ConsoleStaticMesh::DestroyBatches()
{
    for (StaticMeshBatch* batch : mBatches)
    {
        delete batch;
    }
    mBatches.Clear(false);
}

void ConsoleStaticMesh::ClearTables()
{
    for (StaticMeshBatch* batch : mBatches)
    {
        batch->mPacketAddresses = nullptr;
        batch->mPacketBounds = nullptr;
        batch->mPacketBlocks = nullptr;
    }
}

bool ConsoleStaticMesh::Read(ConsoleStaticMeshSource& source)
{
    DestroyBatches();
    DestroyBlocks();
    mCacheState = StaticMeshCacheState::NotCached;

    auto fail = [&](const char* message)
    {
        source.Fail(message);
        DestroyBatches();
        DestroyBlocks();
        return false;
    };

    if (const char* error = ReadConsoleMeshBlocks(source, mBlocks))
    {
        return fail(error);
    }
    const bool streamed = source.IsDataStreamed();

    uint32_t batchCount = 0;
    if (!source.ReadAlignedWord(batchCount))
    {
        return fail("the mesh record ends before its batch count");
    }
    if (uint64_t(batchCount) * kBatchRecordBytes > source.GetRemaining())
    {
        return fail("the mesh record's batch count is larger than the record can hold");
    }
    for (uint32_t i = 0; i < batchCount; ++i)
    {
        auto* batch = new StaticMeshBatch;
        mBatches.Add(batch);
        source.ReadMaterial(&batch->mMaterial);
        uint8_t fields[kBatchFieldBytes];
        if (!source.ReadBytes(fields, sizeof(fields)))
        {
            return fail("the mesh record ends inside a batch");
        }
        batch->mWord = LoadWord(fields);
        batch->mPacketCount = static_cast<uint16_t>(LoadHalf(fields + 4));
        batch->mSpare = fields[6];
        batch->mKeyByte = fields[7];
        for (int axis = 0; axis < 3; ++axis)
        {
            batch->mBox.mMin[axis] = LoadHalf(fields + 8 + 2 * axis);
            batch->mBox.mMax[axis] = LoadHalf(fields + 14 + 2 * axis);
        }
    }

    uint8_t flags[3];
    if (!source.ReadBytes(flags, sizeof(flags)))
    {
        return fail("the mesh record ends before its flags");
    }
    mLit = flags[0] != 0;
    mDirectionalLights = flags[1] != 0;
    mMaterialLightColors = flags[2] != 0;
    source.Align(kTableAlignment);
    if (!source.ReadBytes(&mQuantisationMatrix, kQuantisationMatrixBytes) ||
        !source.ReadBytes(mQuantisationQuadword, kQuantisationQuadwordBytes))
    {
        return fail("the mesh record ends before its quantisation");
    }

    if (!streamed)
    {
        if (!LayOutAndRelocate())
        {
            return fail("the mesh's packet tables do not fit its blocks");
        }
        mCacheState = StaticMeshCacheState::Cached;
    }
    return true;
}

bool ConsoleStaticMesh::LayOutAndRelocate()
{
    ClearTables();
    uint32_t cursor = 0;
    bool any = false;
    for (StaticMeshBatch* batch : mBatches)
    {
        any = any || batch->mPacketCount != 0;
    }
    if (!any)
    {
        return true;
    }
    if (mBlocks.IsEmpty() || mBlocks[0]->mAddress == nullptr)
    {
        return false;
    }
    const ResourceMemoryBlock& first = *mBlocks[0];
    // Every table first, so that the chains can be checked against the end of the tables.
    for (StaticMeshBatch* batch : mBatches)
    {
        cursor = AlignUp(cursor, kTableAlignment);
        const uint32_t n = batch->mPacketCount;
        if (uint64_t(cursor) + batch->GetTableSize() > first.mSize)
        {
            ClearTables();
            return false;
        }
        batch->mPacketAddresses = reinterpret_cast<uint32_t*>(first.mAddress + cursor);
        cursor += 4 * n;
        batch->mPacketBounds = reinterpret_cast<const QuantisedBox*>(first.mAddress + cursor);
        cursor += sizeof(QuantisedBox) * n;
        batch->mPacketBlocks = first.mAddress + cursor;
        cursor += n;
    }
    const uint32_t tablesEnd = cursor;
    for (StaticMeshBatch* batch : mBatches)
    {
        for (uint32_t j = 0; j < batch->mPacketCount; ++j)
        {
            const uint32_t index = batch->mPacketBlocks[j];
            const uint32_t offset = batch->mPacketAddresses[j];
            if (index >= uint32_t(mBlocks.GetCount()) || mBlocks[index]->mAddress == nullptr ||
                offset % kQuadwordBytes != 0 || (index == 0 && offset < tablesEnd) ||
                !IsValidPacketChain(mBlocks[index]->mAddress, mBlocks[index]->mSize, offset))
            {
                ClearTables();
                return false;
            }
        }
    }
    // Checked all: now every offset becomes its chain's address.
    for (StaticMeshBatch* batch : mBatches)
    {
        for (uint32_t j = 0; j < batch->mPacketCount; ++j)
        {
            batch->mPacketAddresses[j] += GuestAddr(mBlocks[batch->mPacketBlocks[j]]->mAddress);
        }
    }
    return true;
}

bool ConsoleStaticMesh::HandleCacheEvent(ResourceCacheMemory& cache, int event, Array<ReadChunk>* chunks,
                                         int32_t currentFrame)
{
    const int32_t keepFrames =
        std::max<int32_t>(0, mLastDrawnFrame + ConsoleStaticMesh::kFramesInFlight - currentFrame);
    return HandleConsoleMeshCacheEvent(mBlocks, mCacheState, *this, cache, event, chunks, keepFrames,
                                       "A streamed mesh's data does not fit its packet tables; it is not used");
}

int32_t ConsoleStaticMesh::Relocate(const MemoryMove& move, int32_t currentFrame)
{
    if (move.mNewStart == nullptr)
    {
        return IsCached() ? 1 : 0;
    }
    auto rebase = [&](auto*& pointer)
    {
        void* slot = const_cast<void*>(static_cast<const void*>(pointer));
        RelocatePointer(move, &slot);
        pointer = static_cast<std::remove_reference_t<decltype(pointer)>>(slot);
    };
    for (ResourceMemoryBlock* block : mBlocks)
    {
        rebase(block->mAddress);
    }
    const uint32_t oldStart = GuestAddr(move.mOldStart);
    const uint32_t oldEnd = GuestAddr(move.mOldEnd);
    const uint32_t newStart = GuestAddr(move.mNewStart);
    for (StaticMeshBatch* batch : mBatches)
    {
        rebase(batch->mPacketBounds);
        rebase(batch->mPacketAddresses);
        rebase(batch->mPacketBlocks);
        if (batch->mPacketAddresses == nullptr)
        {
            continue;
        }
        for (uint32_t j = 0; j < batch->mPacketCount; ++j)
        {
            uint32_t& address = batch->mPacketAddresses[j];
            if (address >= oldStart && address < oldEnd)
            {
                address = newStart + (address - oldStart);
            }
        }
    }
    return std::max<int32_t>(0, mLastDrawnFrame + kFramesInFlight - currentFrame);
}

uint32_t ConsoleStaticMesh::GetMemorySize() const
{
    uint32_t total = 0;
    for (const ResourceMemoryBlock* block : mBlocks)
    {
        total += block->mSize;
    }
    return total;
}

void ConsoleStaticMesh::CollectMaterials(Array<Material*>& materials) const
{
    for (const StaticMeshBatch* batch : mBatches)
    {
        materials.Add(batch->mMaterial);
    }
}
