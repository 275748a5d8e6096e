#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "render/material/MaterialPrimitiveInfo.h"

#include <cstdint>

class CoreStreamReader;
class ResourceCacheMemory;
class Stream;

// A skinned mesh deformed on the main processor: blend shapes (weighted per-vertex offsets of positions and normals)
// are added to the stored vertices, and the result is skinned with the record's bone matrices into the vertex arrays
// of the mesh's primitives, which then draw through their materials. Weights come only in a draw record's
// shape-weights word; a record without them is drawn by the "Fallback Resource", a plain skinned mesh, with this
// mesh's skeleton swapped in for the draw (nothing is drawn without one).
//
// The geometry arrives as one blob (ReadGeometry) and lives on the heap until it is cleared. Everything the blob says
// is checked while it is read: counts against the bytes left, palette indices against the palette, group and run
// ranges and delta vertex indices against the block's vertices, material indices against the material table. A
// malformed blob is refused whole with a report and leaves no geometry; a bad delta is dropped (reported) and the rest
// kept. Bones named by a palette are checked against the skeleton when drawn: a block with a bone the skeleton lacks
// keeps its vertices as they were.
//
// The blocks of a part follow one another in the part's vertex array (block b starts after the vertices of blocks
// 0 .. b-1) and each applies the deltas stored for it. Main thread only.
class SkinnedBlendShapeResource : public SkinnedMeshResource
{
    DROVMARK_DECLARE_CLASS(SkinnedBlendShapeResource)

public:
    static constexpr uint32_t kClassFlags = 0x1028;
    // Shapes weighing less than this (in magnitude) are not applied.
    static constexpr float kMinimumWeight = 0.0001f;

    struct Group
    {
        uint32_t mPaletteIndex = 0;
        uint32_t mFirst = 0;
        uint32_t mRunEnd = 0; // the first group after the run sharing this group's matrix
        Array<float> mWeights;
    };
    struct NormalRun
    {
        uint32_t mPaletteIndex = 0;
        uint32_t mCount = 0;
    };
    // Positions keep the matching normal component in the low 8 bits of each float.
    struct Block
    {
        Array<Group> mGroups;
        Array<NormalRun> mNormalRuns;
        Array<Vector3> mPositions;
        Array<uint8_t> mPalette;
    };
    struct Part
    {
        Array<Block> mBlocks;
        Array<MaterialPrimitiveInfo> mPrimitives;
    };
    struct Delta
    {
        uint32_t mVertex = 0;
        Vector3 mOffset; // the normal offset packed into the low bits as in the positions
    };
    struct DeltaList
    {
        Array<Delta> mDeltas;
    };
    // Per part, per block, the block's deltas.
    struct Shape
    {
        String mName;
        Array<Array<DeltaList>> mParts;
    };

    SkinnedBlendShapeResource() = default;
    ~SkinnedBlendShapeResource() override;

    uint32_t GetMemorySize() override;
    bool IsStreamable() override { return true; }
    // Whether the geometry is there: at least one part and one shape.
    bool IsCached() const { return mShapes.GetCount() != 0 && mParts.GetCount() != 0; }
    bool IsDataLoaded() override { return IsCached(); }
    // The streaming manager's steps, through its memory for this resource.
    bool StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size) override;
    // One block of the blob's size (rounded up to the manager's alignment) is asked for, read, and parsed when it
    // completes, then given back at once: the parsed geometry lives on the heap. Unloading drops the geometry.
    bool HandleCacheEvent(ResourceCacheMemory& cache, int event, Array<ReadChunk>* chunks, uint32_t size);
    // Asks for the geometry.
    void Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds,
                  const void* poseData) override;
    const Box* GetLocalBounds() override { return &mBounds; }
    // Each primitive's material and each table material, once.
    void CollectMaterials(Array<Material*>& materials) override;
    // Over the primitives' materials and the material table, besides the base's references.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& objects) override;
    void SetLocalBounds(const Box& bounds) { mBounds = bounds; }

    // The geometry in the blob's layout (unless the file defers it to streaming), each primitive naming its own
    // material; then the material table and the base's fields. Malformed geometry is reported and ends this object's
    // read: the mesh is left without geometry or materials.
    void ReadBinary(CoreStreamReader& reader) override;
    // Replaces the geometry with the blob's; false, with a report and no geometry, when the blob is malformed.
    [[nodiscard]] bool ReadGeometry(Stream& stream);
    void ClearGeometry();

    // With weights: deforms, skins and draws the primitives; without: the fallback draws.
    void DrawRecord(RenderView* view, ::DrawRecord& record) override;
    // The deformed and skinned vertices written into each part's vertex array; weights holds one float per shape
    // (null: no shape applied) and the bone matrices one per bone of the current skeleton.
    void BuildVertices(const Matrix4x4* boneMatrices, const float* weights);

    // Takes a reference on the material.
    void AddMaterial(Material* material);
    SkinnedMeshResource* GetFallback() const { return mFallback.Get(); }
    void SetFallback(SkinnedMeshResource* const& fallback, int reason);
    const Array<Part>& GetParts() const { return mParts; }
    const Array<Shape>& GetShapes() const { return mShapes; }

    // Packed normal byte to component: byte / 128 - 1.
    static float DecodeNormalComponent(float packed);

private:
    bool ReadPart(Stream& stream, uint64_t blobStart, Part& part);
    bool ReadBlock(Stream& stream, uint64_t blobStart, Block& block);
    bool ReadPrimitive(Stream& stream, uint64_t blobStart, MaterialPrimitiveInfo& primitive);
    bool ReadShape(Stream& stream, uint64_t blobStart, Shape& shape);
    void BuildBlock(const Block& block, const DeltaList* const* deltas, const float* weights, int shapeCount,
                    const Matrix4x4* boneMatrices, uint8_t* positions, uint32_t positionStride, uint8_t* normals,
                    uint32_t normalStride);

    // Set while an object file is read: its primitives then read themselves.
    CoreStreamReader* mObjectReader = nullptr;
    Array<Part> mParts;
    // Bare pointers that hold counted references: the object reader stores the table's entries by address once the
    // whole file is read, taking their references, so the resource counts them through CountedLists.h.
    Array<Material*> mMaterials;
    Array<Shape> mShapes;
    Box mBounds = Box::Empty;
    Counted<SkinnedMeshResource> mFallback;
    // Scratch of the build, kept between draws.
    Array<Vector3> mScratchPositions;
    Array<Vector3> mScratchNormals;
    Array<Matrix4x4> mScratchMatrices;
    Array<const DeltaList*> mScratchDeltas;
};
