#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "mesh/drawable/GeometryObject.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/MaterialPrimitiveInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

class DecalResource;
class MsgInit;
class VertexArray;
class WorldNode;

// One mark: where it sticks, which way its surface faces, how opaque it is and where its triangles are in its group's
// vertex ring. Unbuilt marks have no first vertex and count their reserve instead of their vertices.
struct DecalEntry
{
    static constexpr uint16_t kNoGeometry = 0xffff;
    static constexpr int32_t kNoBone = -1;

    bool HasGeometry() const { return mFirstVertex != kNoGeometry; }

    Vector3 mPosition;
    Vector3 mNormal;
    float mFade = 1.0f;
    // Drawn once per mark in [0, 1): both its angle and its size.
    float mRandom = 0.0f;
    int32_t mBone = kNoBone;
    uint16_t mFirstVertex = kNoGeometry;
    uint8_t mVertexCount = 0;
};

// Where the marks on a skinned object find its pose: the object's bone matrices (4x4, one per bone) and how many there
// are; a mark's bone outside them places the mark as if it had none.
struct DecalBoneSource
{
    const Matrix4x4* mBoneMatrices = nullptr;
    int32_t mBoneCount = 0;
};

// The marks that stick to one object (or to the world when it has none): entries oldest first, and one vertex array
// used as a ring of whole triangles. The oldest built mark's first vertex is the ring's start and the write position
// its end; the vertices between the end and the start are free. The batch owns its vertex array and holds a counted
// reference on the material through its binding.
class DecalBatch
{
public:
    DecalBatch();
    ~DecalBatch();
    DecalBatch(const DecalBatch&) = delete;
    DecalBatch& operator=(const DecalBatch&) = delete;

    // Every mark unbuilt and the ring empty, so that the next update builds them all again.
    void ResetVertices();
    int32_t FreeVertexCount() const;
    // Frees at least needed vertices by removing, from the front, at most limit of the oldest built marks. True when
    // the free vertices already suffice or the removal made them suffice; removed says how many marks went.
    bool MakeRoom(int32_t needed, int32_t limit, int32_t& removed);
    int32_t GetRingSize() const;
    VertexArray* GetVertexArray() const { return mRing.get(); }
    // Replaces the ring (null: none); the binding borrows it.
    void SetRing(std::unique_ptr<VertexArray> ring);

    WorldNode* mTarget = nullptr;
    const DecalBoneSource* mBoneSource = nullptr;
    bool mDirty = true;
    Array<DecalEntry> mEntries;
    Box mBounds = Box::Empty;
    uint16_t mWritePosition = 0;
    // Names the material and, borrowed, the batch's own vertex array.
    MaterialPrimitiveInfo mBinding;
    bool mVisible = false;

private:
    // Declared after the binding, so that it goes first.
    std::unique_ptr<VertexArray> mRing;
};

// The world object that owns and draws every mark of one DecalResource. AddDecal only records a mark; the next
// AddToDrawList (once per frame, from the draw queue) builds the geometry of new marks, fades old ones when the
// instance holds more vertices than its threshold, drops marks that faded out or could not be built, and culls each
// group against the view. Marks on an object move with it: a group is drawn with its target's world transform. Marks
// on a bone are rebuilt against the current pose every frame in which their object is visible. The instance's bounds
// are infinite while it has marks (each group is culled by its own bounds) and invalid without. Main thread only.
class DecalInstance : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(DecalInstance)

public:
    static constexpr uint32_t kClassFlags = 0x1001;
    static constexpr int32_t kRingUsage = 3;
    static constexpr int32_t kTriangleList = 3;
    static constexpr int32_t kVerticesPerTriangle = 3;
    static constexpr int32_t kDepthBias = 1;

    // The colour of a new mark from the lights at its box, for its world normal. Installed by the lighting; without
    // it marks take kUnlitColour.
    using LightColourHook = Colour (*)(RenderView* view, const Box& worldBox, const Vector3& worldNormal);
    static constexpr uint32_t kUnlitColour = 0x00808080u;
    static LightColourHook SetLightColourHook(LightColourHook hook);

    DecalInstance();
    ~DecalInstance() override;

    void SetResource(DecalResource* resource);
    DecalResource* GetResource() const { return mResource.Get(); }
    void OnInit(MsgInit& message);

    // Records one mark; its geometry is built at the next update. Position and normal are in the bone's space with a
    // bone source and a bone, else in the target's space, else in world space. The last argument has no effect.
    bool AddDecal(WorldNode* target, const Vector3& position, const Vector3& normal, const DecalBoneSource* boneSource,
                  int32_t bone, float unused);
    void RemoveDecalsOf(const WorldNode* target);
    void Clear();

    // Once per frame: builds, fades and culls; true when a group is in view.
    bool Update(RenderView* view);
    void RebuildBatch(RenderView* view, DecalBatch& batch);
    void UpdateFade(DecalBatch& batch, float timeStep);
    // Writes the triangles of the unbuilt mark at index; the number of older marks removed to make room.
    int32_t BuildDecal(RenderView* view, DecalBatch& batch, int32_t index);

    void AddToDrawList(RenderView* view, Array<DrawRecord>& records) override;
    void Draw(RenderView* view) override;
    void Prefetch(StreamingRequest* request) override;
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;
    const Box* GetLocalBounds() override;
    const Box* GetWorldBounds() override;

    int GetBatchCount() const { return int(mBatches.size()); }
    DecalBatch& GetBatch(int index) { return *mBatches[size_t(index)]; }
    // The vertices (or reserves, for unbuilt marks) of every mark of every group.
    int32_t CountVertices() const;

private:
    // The vertex format of a group's ring for the material.
    static uint32_t RingFormat(const Material* material);
    void DestroyBatch(int index);
    int32_t BuildUnclipped(DecalBatch& batch, int32_t index, const Matrix4x3& frame, float size, Colour colour);
    int32_t BuildClipped(DecalBatch& batch, int32_t index, const Matrix4x3& worldFrame, const Box& worldBox,
                         const Matrix4x4& world, float size, float angle, Colour colour);

    static LightColourHook sLightColourHook;

    Counted<DecalResource> mResource;
    DrawableRenderState mRenderState;
    std::vector<std::unique_ptr<DecalBatch>> mBatches;
};
