#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "mesh/static/StaticMeshResource.h"

#include <cstdint>

class MsgInit;
class StreamingManager;

// The static mesh resources built on StaticMeshResource: the regular mesh of the data tools (only its designer
// bounds here; the console class draws it), the multi-part mesh that draws a list of meshes as one, and the
// level-of-detail mesh that draws the level suiting the viewer's distance and, while levels stream in, the nearest
// resident one. Null entries in the part and level lists are skipped by every operation. Each list entry holds one
// counted reference. Main thread only.

class RegularStaticMeshResource : public StaticMeshResource
{
    DROVMARK_DECLARE_CLASS(RegularStaticMeshResource)

public:
    static constexpr uint32_t kClassFlags = 0x1006;

    RegularStaticMeshResource() = default;
    ~RegularStaticMeshResource() override;

    // The object alone; the console class adds its blocks. Without the console class installed the mesh has no
    // geometry and draws nothing.
    uint32_t GetMemorySize() override { return uint32_t(sizeof(*this)); }
    const Box* GetLocalBounds() override { return &mBounds; }
    // The MsgInit handler: the attribute defaults; the console class extends it.
    virtual void OnInit(MsgInit& message);

    Box mBounds = Box::Empty;
};

class MultiStaticMeshResource : public StaticMeshResource
{
    DROVMARK_DECLARE_CLASS(MultiStaticMeshResource)

public:
    MultiStaticMeshResource() = default;
    ~MultiStaticMeshResource() override;

    uint32_t GetMemorySize() override;
    // The stored bounds once valid; otherwise, with parts, the union of their local bounds, computed once and kept
    // (later changes of the list are not followed).
    const Box* GetLocalBounds() override;
    void CollectMaterials(Array<Material*>& materials) override;
    void DrawRecord(RenderView* view, ::DrawRecord& record) override;
    // Each part prefetches for its own bounds at the matrix.
    void Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds) override;
    void DrawInstances(RenderView* view, const Instance* instances, int count) override;
    void DrawInstanceList(RenderView* view, const Instance* instances, const uint32_t* indices, int count) override;
    // Every part appends its own record.
    void AddToDrawList(RenderView* view, const Matrix4x4& world, const Box& worldBounds, Array<::DrawRecord>& records,
                       LightingRecord* lightInfo, const void* boneMatrices) override;
    // Nothing: the queued records name the parts.
    void DrawRecords(RenderView* view, ::DrawRecord* records, const uint32_t* indices, int count) override;

    const Array<StaticMeshResource*>& GetParts() const { return mParts; }
    // Appends a part (null allowed), taking a reference.
    void AddPart(StaticMeshResource* part);

private:
    Box mBounds = Box::Empty;
    // Counted by hand: a reference-list attribute writes it by offset (mesh/static/MeshPartLists.h).
    Array<StaticMeshResource*> mParts;
};

class LodStaticMeshResource : public StaticMeshResource
{
    DROVMARK_DECLARE_CLASS(LodStaticMeshResource)

public:
    LodStaticMeshResource() = default;
    ~LodStaticMeshResource() override;

    uint32_t GetMemorySize() override;
    // The streaming manager decides residency through IsReady: resident as soon as one level is.
    bool HasReadyCheck() override { return true; }
    bool IsReady(StreamingManager* manager) override;
    // Level 0's bounds; the invalid box without a level 0.
    const Box* GetLocalBounds() override;
    void CollectMaterials(Array<Material*>& materials) override;
    void DrawRecord(RenderView* view, ::DrawRecord& record) override;
    // Every level is asked for: the wanted one and its resident stand-in under the request's entry, the others under
    // its secondary entry, each with its own priority (never below the request's). The request is left as it came.
    void Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds) override;
    // True when every level can (an empty list can).
    bool CanDrawInstanced() override;
    // The placements are sorted into one list per level, and each level draws its list in one call.
    void DrawInstances(RenderView* view, const Instance* instances, int count) override;
    void DrawInstanceList(RenderView* view, const Instance* instances, const uint32_t* indices, int count) override;
    // The chosen level appends its record, with this mesh's bounds at the matrix.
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

    const Array<StaticMeshResource*>& GetLodMeshes() const { return mLodMeshes; }
    Array<float>& GetLodInfo() { return mLodInfo; }
    // Appends a level (null allowed), taking a reference.
    void AddLodMesh(StaticMeshResource* mesh);

private:
    // The mesh of the level, null when the list has no such entry.
    StaticMeshResource* GetLevel(int32_t level) const;
    void SortAndDraw(RenderView* view, const Instance* instances, const uint32_t* indices, int count);

    // Counted by hand: a reference-list attribute writes it by offset (mesh/static/MeshPartLists.h).
    Array<StaticMeshResource*> mLodMeshes;
    Array<float> mLodInfo;
};

// The search of FindResidentLod over `count` levels with a residency test: from the level upward, then downward.
template <typename IsResident>
int32_t FindResidentLevel(int32_t level, int32_t count, IsResident&& isResident)
{
    for (int32_t i = level < 0 ? 0 : level; i < count; ++i)
    {
        if (isResident(i))
        {
            return i;
        }
    }
    for (int32_t i = (level < count ? level : count) - 1; i >= 0; --i)
    {
        if (isResident(i))
        {
            return i;
        }
    }
    return -1;
}
