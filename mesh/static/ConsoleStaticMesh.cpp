/*
 * Supplies the batch side of a static mesh: reading batches, laying their packet tables over block
 * 0 and keeping the addresses right when memory moves. ConsoleMeshRecord::Read calls ReadBatch and
 * ReadTail, and LayOutAndRelocate then relies on the packet counts they leave and on blocks that
 * have memory. The tables are not copied; batches point into block 0, and chain offsets are
 * overwritten there with guest addresses. A new layout therefore expects freshly loaded block
 * data.
 */
#include "mesh/static/ConsoleStaticMesh.h"

#include "base/containers/Counted.h"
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

// The 20 field bytes plus 4 for the material reference; the base class uses it to bound the batch
// count.
constexpr uint32_t kBatchRecordBytes = 24;
// The batch record after its material reference: word, packet count, spare byte, key byte, box.
constexpr uint32_t kBatchFieldBytes = 20;
constexpr uint32_t kQuantisationMatrixBytes = 64;
constexpr uint32_t kQuantisationQuadwordBytes = 16;
constexpr uint32_t kQuadwordBytes = 16;

using ConsoleMeshBytes::AlignUp;
using ConsoleMeshBytes::LoadWord;

// Signed, for box coordinates: bytes FE FF give -2.
int16_t LoadHalf(const uint8_t* bytes)
{
    return static_cast<int16_t>(ConsoleMeshBytes::LoadHalf(bytes));
}

// A packet's chain also ends its VIF stream with the clip-flag code (the last word the chain transfers).
bool IsValidPacketChain(const uint8_t* block, uint32_t size, uint32_t offset)
{
    // A found end is at least 16, so stepping back 4 stays inside the block. For a RET tag without
    // data the word tested is the last one of the tag's own quadword.
    const uint64_t end = ConsoleMeshBytes::FindChainEnd(block, size, offset);
    return end != 0 && LoadWord(block + end - 4) == ConsoleStaticMesh::kClipFlagsUnpack;
}

} // namespace

StaticMeshBatch::~StaticMeshBatch()
{
    ResetCounted(mMaterial, nullptr);
}

ConsoleStaticMesh::ConsoleStaticMesh() : ConsoleMeshRecord("mesh", "packet", kBatchRecordBytes) {}

ConsoleStaticMesh::~ConsoleStaticMesh()
{
    // Done here because the base destructor frees the blocks but cannot reach the batches.
    DestroyBatches();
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
        // Only the pointers are dropped; the memory belongs to block 0.
        batch->mPacketAddresses = nullptr;
        batch->mPacketBounds = nullptr;
        batch->mPacketBlocks = nullptr;
    }
}

bool ConsoleStaticMesh::ReadBatch(ConsoleStaticMeshSource& source)
{
    auto* batch = new StaticMeshBatch;
    mBatches.Add(batch);
    // The address of the member is handed over to be filled later, so the batch must not move. It
    // is allocated on its own and the list holds just a pointer to it.
    source.ReadMaterial(&batch->mMaterial);
    uint8_t fields[kBatchFieldBytes];
    if (!source.ReadBytes(fields, sizeof(fields)))
    {
        return false;
    }
    batch->mWord = LoadWord(fields);
    // The cast undoes the sign: a stored 0xFFFF is 65535 packets, not -1.
    batch->mPacketCount = static_cast<uint16_t>(LoadHalf(fields + 4));
    batch->mSpare = fields[6];
    batch->mKeyByte = fields[7];
    for (int axis = 0; axis < 3; ++axis)
    {
        // Minimums lie at bytes 8, 10 and 12, maximums at 14, 16 and 18, which ends the 20 bytes.
        batch->mBox.mMin[axis] = LoadHalf(fields + 8 + 2 * axis);
        batch->mBox.mMax[axis] = LoadHalf(fields + 14 + 2 * axis);
    }
    return true;
}

const char* ConsoleStaticMesh::ReadTail(ConsoleStaticMeshSource& source)
{
    // The bytes go into the members as they are, so the stored layout must match the one in
    // memory.
    if (!source.ReadBytes(&mQuantisationMatrix, kQuantisationMatrixBytes) ||
        !source.ReadBytes(mQuantisationQuadword, kQuantisationQuadwordBytes))
    {
        return "the mesh record ends before its quantisation";
    }
    return nullptr;
}

bool ConsoleStaticMesh::LayOutAndRelocate()
{
    ClearTables();
    const ResourceMemoryBlockList& blocks = GetBlocks();
    uint32_t cursor = 0;
    bool any = false;
    for (StaticMeshBatch* batch : mBatches)
    {
        any = any || batch->mPacketCount != 0;
    }
    if (!any)
    {
        // Without packets there are no tables to place, so a mesh with no blocks also succeeds.
        return true;
    }
    if (blocks.IsEmpty() || blocks[0]->mAddress == nullptr)
    {
        return false;
    }
    const ResourceMemoryBlock& first = *blocks[0];
    // Every table first, so that the chains can be checked against the end of the tables.
    for (StaticMeshBatch* batch : mBatches)
    {
        // Three packets from offset 0 put addresses at 0, boxes at 12 and block indices at 48,
        // ending at 51; the next batch starts at 52.
        cursor = AlignUp(cursor, kTableAlignment);
        const uint32_t n = batch->mPacketCount;
        // Checked before any pointer is set, so the cursor cannot pass the end of the block.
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
            // The order matters: the index is checked before it selects a block, and the block's
            // memory before the chain walk reads it. Only block 0 holds tables, so only there must
            // a chain start at or after their end.
            if (index >= uint32_t(blocks.GetCount()) || blocks[index]->mAddress == nullptr ||
                offset % kQuadwordBytes != 0 || (index == 0 && offset < tablesEnd) ||
                !IsValidPacketChain(blocks[index]->mAddress, blocks[index]->mSize, offset))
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
            // Offset 0x40 in a block at guest address 0x100000 becomes 0x100040.
            batch->mPacketAddresses[j] += GuestAddr(blocks[batch->mPacketBlocks[j]]->mAddress);
        }
    }
    return true;
}

void ConsoleStaticMesh::RelocateBatches(const MemoryMove& move)
{
    for (StaticMeshBatch* batch : mBatches)
    {
        RebasePointer(move, batch->mPacketBounds);
        // Rebased before the loop below, which reads and writes the entries through the new place.
        // The table's contents must already have been copied there.
        RebasePointer(move, batch->mPacketAddresses);
        RebasePointer(move, batch->mPacketBlocks);
        if (batch->mPacketAddresses == nullptr)
        {
            continue;
        }
        for (uint32_t j = 0; j < batch->mPacketCount; ++j)
        {
            // Chains in blocks that did not move fall outside the range and keep their address.
            RebaseAddress(move, batch->mPacketAddresses[j]);
        }
    }
}

void ConsoleStaticMesh::CollectMaterials(Array<Material*>& materials) const
{
    for (const StaticMeshBatch* batch : mBatches)
    {
        // The pointers are bare and take no reference, and a material shared by two batches
        // appears twice.
        materials.Add(batch->mMaterial);
    }
}
