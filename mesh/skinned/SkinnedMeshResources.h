#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "mesh/skinned/SkinnedMeshResource.h"

#include <cstdint>

class MsgInit;
class StreamingManager;

// The skinned meshes made of other skinned meshes: the multi-part mesh draws several as one, all posed by its own
// skeleton, and the level-of-detail mesh draws the level suiting the viewer's distance and, while levels stream in,
// the nearest resident one (with its own skeleton too). Each list entry holds one counted reference; null level
// entries are skipped. A part or level draws with the composed mesh's skeleton swapped in, and gets its own back
// afterwards. Main thread only.

class MultiSkinnedMeshResource : public SkinnedMeshResource
{
    DROVMARK_DECLARE_CLASS(MultiSkinnedMeshResource)

public:
    MultiSkinnedMeshResource() = default;
    ~MultiSkinnedMeshResource() override;

    uint32_t GetMemorySize() override;
    // The stored bounds once valid; otherwise, with parts, part 0's bounds extended by every further part's,
    // computed once and kept.
    const Box* GetLocalBounds() override;
    void CollectMaterials(Array<Material*>& materials) override;
    void DrawRecord(RenderView* view, ::DrawRecord& record) override;
    void Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds,
                  const void* poseData) override;
    // Every part appends its own records.
    void AddToDrawList(RenderView* view, const Matrix4x4& world, const Box& worldBounds, Array<::DrawRecord>& records,
                       LightingRecord* lightInfo, const void* boneMatrices) override;
    // Nothing: the queued records name the parts.
    void DrawRecords(RenderView* view, ::DrawRecord* records, const uint32_t* indices, int count) override;
    // The MsgInit handler: the attribute defaults, then, with a skeleton, null parts are dropped from the list.
    void OnInit(MsgInit& message);

    const Array<SkinnedMeshResource*>& GetParts() const { return mParts; }
    // Appends a part (null allowed), taking a reference.
    void AddPart(SkinnedMeshResource* part);

private:
    Box mBounds = Box::Empty;
    // Counted by hand: a reference-list attribute writes it by offset (mesh/static/MeshPartLists.h).
    Array<SkinnedMeshResource*> mParts;
};

class LodSkinnedMeshResource : public SkinnedMeshResource
{
    DROVMARK_DECLARE_CLASS(LodSkinnedMeshResource)

public:
    LodSkinnedMeshResource() = default;
    ~LodSkinnedMeshResource() override;

    uint32_t GetMemorySize() override;
    // The streaming manager decides residency through IsReady: resident as soon as one level is.
    bool HasReadyCheck() override { return true; }
    bool IsReady(StreamingManager* manager) override;
    // Level 0's bounds; the invalid box without a level 0.
    const Box* GetLocalBounds() override;
    void CollectMaterials(Array<Material*>& materials) override;
    void DrawRecord(RenderView* view, ::DrawRecord& record) override;
    // Every level is asked for: the wanted one and its resident stand-in under the request's entry (the stand-in
    // with the wanted level's priority), the others under its secondary entry, each never below the request's
    // priority. The request is left as it came.
    void Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds,
                  const void* poseData) override;
    // The chosen level appends its records.
    void AddToDrawList(RenderView* view, const Matrix4x4& world, const Box& worldBounds, Array<::DrawRecord>& records,
                       LightingRecord* lightInfo, const void* boneMatrices) override;
    // Nothing: the queued records name the chosen level.
    void DrawRecords(RenderView* view, ::DrawRecord* records, const uint32_t* indices, int count) override;

    // The level to draw for a viewer at the point (null: level 0) and bounds: the selected level, or with a
    // streaming manager its nearest resident stand-in (touched so that it stays), -1 when none is resident.
    int32_t SelectLod(const Vector3* viewpoint, const Box& bounds);
    // The wanted level when resident, else the nearest coarser resident one, else the nearest finer one; -1 for
    // none. Without a manager, the level itself.
    int32_t FindResidentLod(int32_t level, StreamingManager* manager);

    const Array<SkinnedMeshResource*>& GetLodMeshes() const { return mLodMeshes; }
    Array<float>& GetLodInfo() { return mLodInfo; }
    // Appends a level (null allowed), taking a reference.
    void AddLodMesh(SkinnedMeshResource* mesh);

private:
    SkinnedMeshResource* GetLevel(int32_t level) const;

    // Counted by hand: a reference-list attribute writes it by offset (mesh/static/MeshPartLists.h).
    Array<SkinnedMeshResource*> mLodMeshes;
    Array<float> mLodInfo;
};

// Draws the record with the mesh's skeleton replaced by the given one for the draw, then restored.
void DrawWithSkeleton(SkinnedMeshResource& mesh, Skeleton* skeleton, RenderView* view, ::DrawRecord& record);
