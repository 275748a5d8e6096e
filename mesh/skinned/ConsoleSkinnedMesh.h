#pragma once

#include "base/containers/Array.h"
#include "base/math/Matrix.h"
#include "mesh/static/ConsoleMeshRecord.h"
#include "mesh/static/ConsoleStaticMeshSource.h"
#include "mesh/static/ResourceMemoryBlock.h"

#include <cstdint>

class Material;
struct DisplayListBuilder;
struct MemoryMove;
struct ReadChunk;

// The stored form of a precompiled skinned mesh and its caching. Like the console static mesh, the geometry lies in
// memory blocks as DMA chains for vector unit 1, grouped in batches by material; each chain (element) is drawn with a
// table of bone entries before it, from which the draw computes the element's bone matrices (7 quadwords per bone).
// A batch's element tables lie in one of the blocks at the batch's offset: bone-table offsets, chain offsets, the
// chain block and bone-table block of each element, and each element's bone count. Once the blocks have memory the
// tables are laid out and every offset is turned into a guest address (relocation); a block may move later and the
// mesh then rebases every pointer and address into it.
//
// Everything that comes from the file is checked before the mesh is drawable: counts against what the record holds,
// every table, block index and offset against its block, every chain walked tag by tag (position-independent CNT
// tags ending in a RET, wholly inside its block), and every element has at least one bone (the upload's quadword
// count of 0 would read as 256). Bone indices are checked against the skeleton when the element is drawn, since a
// record may carry another skeleton. A mesh that fails a check is reported and stays not cached. Unlike the static
// mesh, a skinned mesh is made cached (it has nothing to load yet), takes a start of loading in any state, and lays its
// tables out only when the object file does not defer its contents (flag bit 2). Main thread only.

// One bone of an element's bone table (32 bytes, 16-byte aligned in the block).
struct SkinnedBoneEntry
{
    float mOrigin[3];   // minimum corner of the element's quantisation box in the bone's bind space
    uint32_t mBone;     // index into the skeleton and the bone matrices
    float mExtent[3];   // size of the quantisation box
    uint32_t mBoneWord; // passed to the microprogram unchanged
};
static_assert(sizeof(SkinnedBoneEntry) == 32, "bone entries are stored as 32-byte records");

// The 7 quadwords of one bone entry: rows 0-3 map a quantised position (0..255 per axis, sampled at the centre of its
// quantum) to model space through bind x pose; rows 4-6 map a normal stored as signed bytes (-127..127) to model space
// with the matrix's scale removed, the bone word in row 4's w.
constexpr int kSkinnedBoneQwords = 7;
void ComputeSkinnedBoneQwords(const Matrix4x4& bind, const Matrix4x4& pose, const SkinnedBoneEntry& entry,
                              float out[kSkinnedBoneQwords * 4]);

// One material group of the mesh and its element tables (null while the blocks have no memory).
struct SkinnedBatch
{
    SkinnedBatch() = default;
    SkinnedBatch(const SkinnedBatch&) = delete;
    SkinnedBatch& operator=(const SkinnedBatch&) = delete;
    // The material reference is released.
    ~SkinnedBatch();

    // The bytes of the batch's element tables.
    uint32_t GetTableSize() const { return mElementCount * 11u; }
    void ClearTables();

    bool mFlag = false;
    uint8_t mBlock = 0;
    uint16_t mOffset = 0;
    uint16_t mElementCount = 0;
    uint32_t mValue = 0;
    // A bare pointer that holds a counted reference: the object reader stores it by address once the file is read and
    // takes the reference, so the batch and its mesh's reference replacement point it elsewhere through ResetCounted.
    Material* mMaterial = nullptr;
    // Guest addresses once relocated, offsets into their blocks before.
    uint32_t* mChainAddresses = nullptr;
    const uint8_t* mChainBlocks = nullptr;
    uint32_t* mBoneTables = nullptr;
    const uint8_t* mBoneBlocks = nullptr;
    const uint8_t* mBoneCounts = nullptr;
};

class ConsoleSkinnedMesh : public ConsoleMeshRecord
{
public:
    ConsoleSkinnedMesh();
    ~ConsoleSkinnedMesh() override;

    const Array<SkinnedBatch*>& GetBatches() const { return mBatches; }
    // The bone table of element i of the batch (its bone count entries); the batch must be laid out.
    const SkinnedBoneEntry* GetBoneTable(const SkinnedBatch& batch, int element) const;

private:
    void DestroyBatches() override;
    bool ReadBatch(ConsoleStaticMeshSource& source) override;
    void RelocateBatches(const MemoryMove& move) override;
    // Lays out the tables of every batch and adds each element's block addresses, after checking every table,
    // block index, offset, bone count and chain; false (reported by the caller) leaves the tables null.
    [[nodiscard]] bool LayOutAndRelocate() override;
    void ClearTables() override;

    Array<SkinnedBatch*> mBatches;
};

// Appends the packets of one element: a call of its chain, then its bone matrices (7 quadwords per bone, computed
// from the skeleton's bind matrices and the pose's bone matrices) unpacked to the bone-table address of vector-unit
// memory. False, with nothing appended, when a bone index lies outside the skeleton or the pose's matrices.
[[nodiscard]] bool AppendSkinnedElement(DisplayListBuilder& builder, uint32_t chainAddress,
                                        const SkinnedBoneEntry* entries, int boneCount, const Matrix4x4* bindMatrices,
                                        int bindCount, const Matrix4x4* poseMatrices, int poseCount);

// What the elements of one batch send after their bone matrices: the program's parameter quadwords (per batch, into
// both halves of vector-unit memory), the renderer's constant block (per draw, the same), the ambient cube on its own
// once the constants are in both halves and the mesh uploads light colours per material, and the program start. With
// projectors every element gets a second program start (the program's second entry) with its own parameters.
struct SkinnedBatchUploads
{
    const void* mParameters = nullptr;
    uint32_t mParameterQwords = 0;
    const void* mConstants = nullptr;
    uint32_t mConstantQwords = 0;
    const void* mAmbientCube = nullptr;
    bool mMaterialLightColors = false;
    uint32_t mProgramStart = 0;
    // 0: no projector pass.
    uint32_t mSecondStart = 0;
    const void* mSecondParameters = nullptr;
    uint32_t mSecondParameterQwords = 0;
};

// The upload counts: parameters per batch (reset them between batches), constants per draw; the constant copy is
// where the first constant upload of the draw lies in the list, for the second pass's reference.
struct SkinnedUploadCounts
{
    int mParameters = 0;
    int mConstants = 0;
    const uint8_t* mConstantCopy = nullptr;
};

// Appends what follows an element's bone matrices (AppendSkinnedElement) and its program starts; each start flips the
// builder's vector-unit buffer.
void AppendSkinnedElementUploads(DisplayListBuilder& builder, const SkinnedBatchUploads& uploads,
                                 SkinnedUploadCounts& counts);
