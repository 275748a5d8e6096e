/*
 * Forwards the calls of composed skinned meshes to the members of their lists. Direct drawing goes
 * through DrawWithSkeleton, which lends a member the composed mesh's skeleton for one call; queued
 * drawing lets the members append their own records instead, so DrawRecords is empty here. Both
 * draw paths of the level-of-detail mesh pass SelectLod's result unchecked to GetLevel, -1
 * included, and test the returned pointer for null.
 */
#include "mesh/skinned/SkinnedMeshResources.h"

#include "anim/skeletal/Skeleton.h"
#include "base/containers/Counted.h"
#include "core/object/AttributeTypes.h"
#include "core/object/GlobalContext.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/static/LodMeshes.h"
#include "mesh/static/MeshPartLists.h"
#include "mesh/static/StaticMeshResources.h"

// Lists hold counted references, so several composed meshes can name the same member; the swap
// therefore lasts for a single DrawRecord call.
void DrawWithSkeleton(SkinnedMeshResource& mesh, Skeleton* skeleton, RenderView* view, ::DrawRecord& record)
{
    // Held, so that the swap never drops the last reference of the mesh's own skeleton.
    Counted<Skeleton> held(mesh.GetSkeleton());
    mesh.SetSkeleton(skeleton);
    mesh.DrawRecord(view, record);
    mesh.SetSkeleton(held.Get());
}

DROVMARK_DEFINE_CLASS(MultiSkinnedMeshResource, SkinnedMeshResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Parts", SkinnedMeshResource, DROVMARK_MEMBER(mParts));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

MultiSkinnedMeshResource::~MultiSkinnedMeshResource()
{
    ReleaseCounted(mParts);
}

void MultiSkinnedMeshResource::AddPart(SkinnedMeshResource* part)
{
    AddCounted(mParts, part);
}

void MultiSkinnedMeshResource::OnInit(MsgInit& message)
{
    // Attributes go first, since the steps below work on the skeleton and the parts as they leave
    // them. Without a skeleton the list keeps its null entries, so code that walks mParts must
    // expect them.
    ApplyAttributes(message);
    if (mSkeleton == nullptr)
    {
        return;
    }
    // The index moves on only past a kept entry, because a removal puts another one in its place:
    // with A, null, B, removing index 1 leaves B there, and index 1 is looked at again. A null
    // entry holds no reference, so none is released.
    for (int i = 0; i < mParts.GetCount();)
    {
        if (mParts[i] == nullptr)
        {
            mParts.RemoveAt(i);
            continue;
        }
        ++i;
    }
    if (mParts.GetCount() == 0)
    {
        mParts.Clear(false);
    }
}

uint32_t MultiSkinnedMeshResource::GetMemorySize()
{
    return uint32_t(sizeof(*this) + CountedListBytes(mParts));
}

const Box* MultiSkinnedMeshResource::GetLocalBounds()
{
    return CachedUnionOfBounds(mParts, mBounds);
}

void MultiSkinnedMeshResource::CollectMaterials(Array<Material*>& materials)
{
    ForEachMesh(mParts, [&](SkinnedMeshResource& part) { part.CollectMaterials(materials); });
}

void MultiSkinnedMeshResource::DrawRecord(RenderView* view, ::DrawRecord& record)
{
    ForEachMesh(mParts, [&](SkinnedMeshResource& part) { DrawWithSkeleton(part, mSkeleton.Get(), view, record); });
}

void MultiSkinnedMeshResource::Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds,
                                        const void* poseData)
{
    ForEachMesh(mParts, [&](SkinnedMeshResource& part) { part.Prefetch(request, world, worldBounds, poseData); });
}

void MultiSkinnedMeshResource::AddToDrawList(RenderView* view, const Matrix4x4& world, const Box& worldBounds,
                                             Array<::DrawRecord>& records, LightingRecord* lightInfo,
                                             const void* boneMatrices)
{
    ForEachMesh(mParts, [&](SkinnedMeshResource& part)
                { part.AddToDrawList(view, world, worldBounds, records, lightInfo, boneMatrices); });
}

void MultiSkinnedMeshResource::DrawRecords(RenderView*, ::DrawRecord*, const uint32_t*, int) {}

DROVMARK_DEFINE_CLASS(LodSkinnedMeshResource, SkinnedMeshResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("LOD Meshes", SkinnedMeshResource, DROVMARK_MEMBER(mLodMeshes));
    DROVMARK_LIST_ATTRIBUTE(FloatListAttribute, "LOD Info", DROVMARK_MEMBER(mLodInfo));
}

LodSkinnedMeshResource::~LodSkinnedMeshResource()
{
    ReleaseCounted(mLodMeshes);
}

void LodSkinnedMeshResource::AddLodMesh(SkinnedMeshResource* mesh)
{
    AddCounted(mLodMeshes, mesh);
}

uint32_t LodSkinnedMeshResource::GetMemorySize()
{
    return uint32_t(sizeof(*this) + CountedListBytes(mLodMeshes) + size_t(mLodInfo.GetCapacity()) * sizeof(float));
}

SkinnedMeshResource* LodSkinnedMeshResource::GetLevel(int32_t level) const
{
    return MeshAtLevel(mLodMeshes, level);
}

bool LodSkinnedMeshResource::IsReady(StreamingManager* manager)
{
    // The manager is dereferenced, so it must not be null here, whereas FindResidentLod also works
    // without one.
    return IsAnyLodResident(MakeLodMeshArray(mLodMeshes), *manager);
}

const Box* LodSkinnedMeshResource::GetLocalBounds()
{
    SkinnedMeshResource* finest = GetLevel(0);
    // Only the finest level counts, so the bounds stay the same whichever level is drawn. The
    // result is never the composed mesh's own box: it belongs to level 0 or is the shared
    // Box::Empty.
    return finest != nullptr ? finest->GetLocalBounds() : &Box::Empty;
}

void LodSkinnedMeshResource::CollectMaterials(Array<Material*>& materials)
{
    ForEachMesh(mLodMeshes, [&](SkinnedMeshResource& mesh) { mesh.CollectMaterials(materials); });
}

int32_t LodSkinnedMeshResource::FindResidentLod(int32_t level, StreamingManager* manager)
{
    // The leading :: is needed: inside the class the member's name hides the free function, and
    // the three-argument call would not compile.
    return ::FindResidentLod(MakeLodMeshArray(mLodMeshes), level, manager);
}

int32_t LodSkinnedMeshResource::SelectLod(const Vector3* viewpoint, const Box& bounds)
{
    return SelectResidentLod(MakeLodMeshArray(mLodMeshes), mLodInfo, viewpoint, bounds);
}

void LodSkinnedMeshResource::DrawRecord(RenderView* view, ::DrawRecord& record)
{
    SkinnedMeshResource* mesh = GetLevel(SelectLod(ViewerPosition(view), record.mBounds));
    if (mesh != nullptr)
    {
        DrawWithSkeleton(*mesh, mSkeleton.Get(), view, record);
    }
}

void LodSkinnedMeshResource::AddToDrawList(RenderView* view, const Matrix4x4& world, const Box& worldBounds,
                                           Array<::DrawRecord>& records, LightingRecord* lightInfo,
                                           const void* boneMatrices)
{
    // The level is fixed when the records are queued, from the bounds passed in; DrawRecord
    // chooses at the draw itself, from the record's bounds.
    SkinnedMeshResource* mesh = GetLevel(SelectLod(ViewerPosition(view), worldBounds));
    if (mesh != nullptr)
    {
        mesh->AddToDrawList(view, world, worldBounds, records, lightInfo, boneMatrices);
    }
}

void LodSkinnedMeshResource::DrawRecords(RenderView*, ::DrawRecord*, const uint32_t*, int) {}

void LodSkinnedMeshResource::Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds,
                                      const void* poseData)
{
    // The callback captures this call's arguments by reference, so the level array must not
    // outlive the function. It uses the request handed to it, not the captured one, so that
    // PrefetchLods decides what each level is asked with.
    auto levels = MakeLodMeshArray(mLodMeshes, [&](SkinnedMeshResource& mesh, StreamingRequest& r)
                                   { mesh.Prefetch(&r, world, worldBounds, poseData); });
    PrefetchLods(levels, mLodInfo, *request, worldBounds);
}
