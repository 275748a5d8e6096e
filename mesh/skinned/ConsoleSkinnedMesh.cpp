/*
 * Turns the stored batches of a precompiled skinned mesh into tables of guest addresses, and
 * builds the display-list packets that draw one element. On the loading side, batches are read
 * from the stream, their tables are checked and patched in place inside the memory blocks, and the
 * results are rebased when a block moves. On the drawing side, AppendSkinnedElement calls the
 * element's chain and sends its bone matrices, leaving a CNT tag open. AppendSkinnedElementUploads
 * then adds parameters, constants and program starts. The SkinnedUploadCounts handed from element
 * to element decide which of those uploads are still needed.
 */
#include "mesh/skinned/ConsoleSkinnedMesh.h"

#include "base/containers/Counted.h"
#include "base/system/Report.h"
#include "core/streaming/Resource.h"
#include "host/system/GuestMemory.h"
#include "mesh/static/ConsoleMeshBytes.h"
#include "render/core/DisplayListBuilder.h"
#include "render/material/Material.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{

// The smallest stored batch: its six bytes of fields, the value and the material reference.
constexpr uint32_t kMinBatchRecordBytes = 16;
// One flag byte, one block index byte, then two 16-bit values: the table offset and the element
// count.
constexpr uint32_t kBatchFieldBytes = 6;
constexpr uint32_t kQwordBytes = 16;
constexpr uint32_t kBoneEntryAlignment = 16;
// The bone upload's quadword count is a byte (0 reads as 256) and the bone matrices must stay below the parameter
// area of vector-unit memory: at most 36 bones of 7 quadwords from address 181.
constexpr uint32_t kMaxElementBones = 255 / kSkinnedBoneQwords;
// A full table of 36 bones takes 252 quadwords and ends before 181 + 252 = 433, below
// kParameterAddress (0x1B8, which is 440).
constexpr uint32_t kBoneTableAddress = 0x0B5;
// Addresses in these unpacks are relative to the buffer half being filled, so the same constant
// address reaches both halves on alternate uploads.
constexpr uint32_t kUnpackFlags = kVifUnpackUnsigned | kVifUnpackAddTops;
// The top bit of a DMA tag's address field selects the scratchpad; masking it off keeps the call
// in main memory.
constexpr uint32_t kDmaAddressMask = 0x7fffffff;
// Quantised positions run 0..255 per axis, normals -127..127.
constexpr float kPositionSteps = 255.0f;
constexpr float kNormalSteps = 127.0f;

using ConsoleMeshBytes::IsValidChain;
using ConsoleMeshBytes::LoadHalf;
using ConsoleMeshBytes::LoadWord;

void ScaleRow(float* out, const Vector4& row, float scale)
{
    out[0] = row.x * scale;
    out[1] = row.y * scale;
    out[2] = row.z * scale;
    out[3] = row.w * scale;
}

} // namespace

void ComputeSkinnedBoneQwords(const Matrix4x4& bind, const Matrix4x4& pose, const SkinnedBoneEntry& entry,
                              float out[kSkinnedBoneQwords * 4])
{
    const Matrix4x4 m = Matrix4x4::Multiply(bind, pose);
    const Vector4 rows[4] = {m.GetRow(0), m.GetRow(1), m.GetRow(2), m.GetRow(3)};
    float step[3];
    float origin[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        // A stored value q maps to origin + (q + 0.5) * step. With extent 51 and origin 10 the
        // step is 0.2, so q = 0 gives 10.1 and q = 10 gives 12.1.
        step[axis] = entry.mExtent[axis] / kPositionSteps;
        origin[axis] = entry.mOrigin[axis] + step[axis] * 0.5f;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        ScaleRow(out + 4 * axis, rows[axis], step[axis]);
    }
    // The translation row is the shifted origin carried through the combined matrix as a point, so
    // the microprogram needs no separate offset for the quantisation box.
    for (int c = 0; c < 4; ++c)
    {
        out[12 + c] = origin[0] * rows[0][c] + origin[1] * rows[1][c] + origin[2] * rows[2][c] + rows[3][c];
    }
    // Row 0 alone is measured and its scale is removed from all three axes, which suits uniformly
    // scaled matrices. With length 2 the factor is 1 / 254, and a stored normal of 127 along x
    // comes out with length 1.
    const float length = std::sqrt(rows[0].x * rows[0].x + rows[0].y * rows[0].y + rows[0].z * rows[0].z);
    // A degenerate bone (zero row) flattens its normals rather than filling them with infinities.
    const float normalScale = length > 0.0f ? 1.0f / (length * kNormalSteps) : 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        ScaleRow(out + 16 + 4 * axis, rows[axis], normalScale);
    }
    // This has to follow the normal rows, because ScaleRow also writes out[19]. The word is copied
    // bit for bit, not converted to a float.
    std::memcpy(&out[19], &entry.mBoneWord, sizeof(entry.mBoneWord));
}

bool AppendSkinnedElement(DisplayListBuilder& builder, uint32_t chainAddress, const SkinnedBoneEntry* entries,
                          int boneCount, const Matrix4x4* bindMatrices, int bindCount, const Matrix4x4* poseMatrices,
                          int poseCount)
{
    if (boneCount <= 0 || uint32_t(boneCount) > kMaxElementBones)
    {
        return false;
    }
    // Bone indices are tested before the first append, so a refused element leaves the list as it
    // was.
    for (int i = 0; i < boneCount; ++i)
    {
        if (entries[i].mBone >= uint32_t(bindCount) || entries[i].mBone >= uint32_t(poseCount))
        {
            return false;
        }
    }
    builder.CloseTag();
    // The tag word fills the low 32 bits and the chain address the high 32 bits. The two zero
    // words after it complete the tag's quadword and act as VIF no-operations.
    builder.OpenTag(kListTagCall, ListTagWord(kListTagCall) | uint64_t(chainAddress & kDmaAddressMask) << 32);
    builder.AppendWord(0);
    builder.AppendWord(0);
    builder.CloseTag();
    // The two VIF codes complete this tag's quadword, so the matrices start on a quadword
    // boundary. The tag stays open on return for the uploads that follow the matrices.
    builder.OpenTag(kListTagCnt);
    builder.AppendWord(kVifStcycl44);
    builder.AppendWord(VifUnpackV4_32(uint32_t(boneCount) * kSkinnedBoneQwords, kUnpackFlags | kBoneTableAddress));
    for (int i = 0; i < boneCount; ++i)
    {
        alignas(16) float qwords[kSkinnedBoneQwords * 4];
        ComputeSkinnedBoneQwords(bindMatrices[entries[i].mBone], poseMatrices[entries[i].mBone], entries[i], qwords);
        builder.AppendQwords(qwords, kSkinnedBoneQwords);
    }
    return true;
}

namespace
{
constexpr uint32_t kParameterAddress = 0x1B8;
constexpr uint32_t kConstantAddress = 0x1E4;
// The cube starts 0x1EF - 0x1E4 = 11 quadwords after kConstantAddress, and its six quadwords run
// to 0x1F4.
constexpr uint32_t kAmbientCubeAddress = 0x1EF;
constexpr uint32_t kAmbientCubeQwords = 6;
// Both halves of the double-buffered vector-unit memory get each upload once.
constexpr int kUploadsPerHalf = 2;

uint32_t Unpack(uint32_t qwords, uint32_t address)
{
    return VifUnpackV4_32(qwords, kUnpackFlags | address);
}

void AppendQwordUpload(DisplayListBuilder& builder, const void* data, uint32_t qwords, uint32_t address)
{
    builder.AppendDataCode(Unpack(qwords, address));
    builder.AppendQwords(data, qwords);
}

// A program start makes the VIF switch buffer halves, so the builder's record of the current half
// must flip with it. Whatever is appended next goes to the other half.
void AppendProgramStart(DisplayListBuilder& builder, uint32_t start)
{
    builder.AppendWord(start);
    builder.mVu1Buffer ^= kVu1BufferFlip;
}

// The ambient cube alone, once the constant block is in both halves and the material's light colours changed it.
void AppendAmbientCube(DisplayListBuilder& builder, const SkinnedBatchUploads& uploads,
                       const SkinnedUploadCounts& counts)
{
    if (uploads.mMaterialLightColors && counts.mConstants >= kUploadsPerHalf)
    {
        AppendQwordUpload(builder, uploads.mAmbientCube, kAmbientCubeQwords, kAmbientCubeAddress);
    }
}
} // namespace

// Without a second start, the first two elements each send parameters and constants, one copy per
// half, and later elements need neither. With a second start, one element fills both halves by
// itself. The counts must therefore be carried over from one element to the next.
void AppendSkinnedElementUploads(DisplayListBuilder& builder, const SkinnedBatchUploads& uploads,
                                 SkinnedUploadCounts& counts)
{
    builder.EnsureCnt();
    if (counts.mParameters < kUploadsPerHalf)
    {
        AppendQwordUpload(builder, uploads.mParameters, uploads.mParameterQwords, kParameterAddress);
        ++counts.mParameters;
    }
    // Tested before the constant step, so the pass that sends the second copy of the constants
    // does not send the cube as well.
    AppendAmbientCube(builder, uploads, counts);
    if (counts.mConstants < kUploadsPerHalf)
    {
        builder.AppendDataCode(Unpack(uploads.mConstantQwords, kConstantAddress));
        // Taken after the data code is written and before the quadwords, so it points at the
        // constants themselves.
        counts.mConstantCopy = builder.mWrite;
        builder.AppendQwords(uploads.mConstants, uploads.mConstantQwords);
        ++counts.mConstants;
    }
    AppendProgramStart(builder, uploads.mProgramStart);
    if (uploads.mSecondStart == 0)
    {
        return;
    }
    // Two starts per element flip the buffer twice, so the first pass keeps returning to the same
    // half. Each half can then hold its own pass's parameters, and one upload of each set is
    // enough for the batch.
    if (counts.mParameters < kUploadsPerHalf)
    {
        AppendQwordUpload(builder, uploads.mSecondParameters, uploads.mSecondParameterQwords, kParameterAddress);
        ++counts.mParameters;
    }
    AppendAmbientCube(builder, uploads, counts);
    if (counts.mConstants < kUploadsPerHalf && counts.mConstantCopy != nullptr)
    {
        // The other half gets the constants the first pass sent, by reference.
        builder.CloseTag();
        builder.AppendReference(DmaAddr(counts.mConstantCopy), uploads.mConstantQwords, kVifNop,
                                Unpack(uploads.mConstantQwords, kConstantAddress));
        // The reference tag carries no inline data, so a new CNT tag is needed to hold the program
        // start below.
        builder.OpenTag(kListTagCnt);
        ++counts.mConstants;
    }
    AppendProgramStart(builder, uploads.mSecondStart);
}

SkinnedBatch::~SkinnedBatch()
{
    ResetCounted(mMaterial, nullptr);
}

// Only the pointers are dropped. The tables are part of the memory blocks, so nothing is freed
// here.
void SkinnedBatch::ClearTables()
{
    mChainAddresses = nullptr;
    mChainBlocks = nullptr;
    mBoneTables = nullptr;
    mBoneBlocks = nullptr;
    mBoneCounts = nullptr;
}

// A skinned mesh with no record has nothing to load and counts as cached; a start loads again from any state; the
// tables wait whenever the file defers its contents.
ConsoleSkinnedMesh::ConsoleSkinnedMesh()
    : ConsoleMeshRecord("skinned mesh", "element", kMinBatchRecordBytes,
                        ConsoleMeshCacheRules{StaticMeshCacheState::Cached, true, true})
{
}

ConsoleSkinnedMesh::~ConsoleSkinnedMesh()
{
    // Once the base destructor runs, a virtual call no longer reaches this class's override, so
    // the batches have to go now.
    DestroyBatches();
}

void ConsoleSkinnedMesh::DestroyBatches()
{
    for (SkinnedBatch* batch : mBatches)
    {
        delete batch;
    }
    mBatches.Clear(false);
}

void ConsoleSkinnedMesh::ClearTables()
{
    for (SkinnedBatch* batch : mBatches)
    {
        batch->ClearTables();
    }
}

bool ConsoleSkinnedMesh::ReadBatch(ConsoleStaticMeshSource& source)
{
    auto* batch = new SkinnedBatch;
    // Added before anything is read, so a batch that fails halfway is still owned by the mesh and
    // deleted with the others.
    mBatches.Add(batch);
    source.Align(kTableAlignment);
    uint8_t fields[kBatchFieldBytes];
    if (!source.ReadBytes(fields, sizeof(fields)) || !source.ReadAlignedWord(batch->mValue))
    {
        return false;
    }
    batch->mFlag = fields[0] > 0;
    batch->mBlock = fields[1];
    batch->mOffset = LoadHalf(fields + 2);
    batch->mElementCount = LoadHalf(fields + 4);
    // The reader keeps the address of this member to fill in later. Each batch is its own heap
    // object, so that address survives growth of mBatches.
    source.ReadMaterial(&batch->mMaterial);
    source.Align(kTableAlignment);
    return true;
}

// Needs tables that still hold block offsets: the addresses are added in place, and a second run
// over the same bytes would add them twice.
bool ConsoleSkinnedMesh::LayOutAndRelocate()
{
    ClearTables();
    const ResourceMemoryBlockList& blocks = GetBlocks();
    const uint32_t blockCount = uint32_t(blocks.GetCount());
    // Gives null both for an index past the last block and for a block without memory, so one test
    // covers the two cases.
    auto blockAt = [&](uint32_t index) -> const ResourceMemoryBlock*
    { return index < blockCount && blocks[index]->mAddress != nullptr ? blocks[index] : nullptr; };
    // Every table and every element is checked before anything is patched.
    for (const SkinnedBatch* batch : mBatches)
    {
        const uint32_t n = batch->mElementCount;
        if (n == 0)
        {
            continue;
        }
        const ResourceMemoryBlock* home = blockAt(batch->mBlock);
        if (home == nullptr || batch->mOffset % kTableAlignment != 0 ||
            uint64_t(batch->mOffset) + batch->GetTableSize() > home->mSize)
        {
            return false;
        }
        // The five tables follow each other without gaps. For n = 3, bone offsets start at byte 0,
        // chain offsets at 12, chain blocks at 24, bone blocks at 27 and bone counts at 30, 33
        // bytes in all.
        const uint8_t* base = home->mAddress + batch->mOffset;
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint32_t boneOffset = LoadWord(base + 4 * i);
            const uint32_t chainOffset = LoadWord(base + 4 * n + 4 * i);
            const ResourceMemoryBlock* chainBlock = blockAt(base[8 * n + i]);
            const ResourceMemoryBlock* boneBlock = blockAt(base[9 * n + i]);
            const uint32_t bones = base[10 * n + i];
            // The sum is taken in 64 bits because the offset is a full 32-bit file value:
            // 0xFFFFFFF0 plus one 32-byte entry would wrap to 16 and pass the size test.
            if (chainBlock == nullptr || boneBlock == nullptr || bones == 0 || bones > kMaxElementBones ||
                boneOffset % kBoneEntryAlignment != 0 ||
                uint64_t(boneOffset) + uint64_t(bones) * sizeof(SkinnedBoneEntry) > boneBlock->mSize ||
                chainOffset % kQwordBytes != 0 || !IsValidChain(chainBlock->mAddress, chainBlock->mSize, chainOffset))
            {
                return false;
            }
        }
    }
    // Indexes blocks directly, relying on the pass above having accepted each block index used
    // here.
    for (SkinnedBatch* batch : mBatches)
    {
        const uint32_t n = batch->mElementCount;
        if (n == 0)
        {
            continue;
        }
        uint8_t* base = blocks[batch->mBlock]->mAddress + batch->mOffset;
        batch->mBoneTables = reinterpret_cast<uint32_t*>(base);
        batch->mChainAddresses = reinterpret_cast<uint32_t*>(base + 4 * n);
        batch->mChainBlocks = base + 8 * n;
        batch->mBoneBlocks = base + 9 * n;
        batch->mBoneCounts = base + 10 * n;
        for (uint32_t i = 0; i < n; ++i)
        {
            // An offset of 0x40 in a block at guest address 0x100000 becomes 0x100040.
            batch->mChainAddresses[i] += GuestAddr(blocks[batch->mChainBlocks[i]]->mAddress);
            batch->mBoneTables[i] += GuestAddr(blocks[batch->mBoneBlocks[i]]->mAddress);
        }
    }
    return true;
}

const SkinnedBoneEntry* ConsoleSkinnedMesh::GetBoneTable(const SkinnedBatch& batch, int element) const
{
    // The table holds a guest address, which is turned into a host pointer for the whole run of
    // entries; 36 bones span 1152 bytes.
    return static_cast<const SkinnedBoneEntry*>(
        HostPtr(batch.mBoneTables[element], batch.mBoneCounts[element] * sizeof(SkinnedBoneEntry)));
}

void ConsoleSkinnedMesh::RelocateBatches(const MemoryMove& move)
{
    // Two levels are rebased in a fixed order: first the pointers to the tables, then the
    // addresses stored inside them, which are reached through the new pointers.
    for (SkinnedBatch* batch : mBatches)
    {
        RebasePointer(move, batch->mBoneTables);
        RebasePointer(move, batch->mChainAddresses);
        RebasePointer(move, batch->mChainBlocks);
        RebasePointer(move, batch->mBoneBlocks);
        RebasePointer(move, batch->mBoneCounts);
        // Null for a batch without elements and for one not laid out, so there are no stored
        // addresses to rebase.
        if (batch->mChainAddresses == nullptr)
        {
            continue;
        }
        // Each address is handed over separately, since an element's chain and bone table may lie
        // in other blocks than the batch's tables.
        for (uint32_t i = 0; i < batch->mElementCount; ++i)
        {
            RebaseAddress(move, batch->mChainAddresses[i]);
            RebaseAddress(move, batch->mBoneTables[i]);
        }
    }
}
