/*
 * Implements the composite meshes, which hand the drawing interface on to the meshes in their
 * lists. The multi-part mesh passes a call to each of its parts, while the level-of-detail mesh
 * first runs SelectLod and draws a placement with one level only. AddToDrawList is passed down in
 * the same way until it reaches a mesh that appends a record of its own. Both lists hold plain
 * pointers, so the references that AddPart and AddLodMesh take are given back in the destructors.
 */
#include "mesh/static/StaticMeshResources.h"

#include "core/object/AttributeTypes.h"
#include "core/object/GlobalContext.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/static/LodMeshes.h"
#include "mesh/static/MeshPartLists.h"

DROVMARK_DEFINE_CLASS(RegularStaticMeshResource, StaticMeshResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Mesh Description");
    // The member starts as Box::Empty, but this default replaces it when OnInit applies the
    // attributes, so a mesh whose data gives no box ends up with Box::Infinite.
    DROVMARK_ATTRIBUTE(BoxAttribute, "Bounding Box", DROVMARK_MEMBER(mBounds), Box::Infinite);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

RegularStaticMeshResource::~RegularStaticMeshResource() = default;

void RegularStaticMeshResource::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
}

DROVMARK_DEFINE_CLASS(MultiStaticMeshResource, StaticMeshResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Parts", StaticMeshResource, DROVMARK_MEMBER(mParts));
}

MultiStaticMeshResource::~MultiStaticMeshResource()
{
    // The array holds plain pointers and would drop them without releasing, so the references are
    // given back by hand.
    ReleaseCounted(mParts);
}

void MultiStaticMeshResource::AddPart(StaticMeshResource* part)
{
    AddCounted(mParts, part);
}

uint32_t MultiStaticMeshResource::GetMemorySize()
{
    return uint32_t(sizeof(*this) + CountedListBytes(mParts));
}

const Box* MultiStaticMeshResource::GetLocalBounds()
{
    return CachedUnionOfBounds(mParts, mBounds);
}

void MultiStaticMeshResource::CollectMaterials(Array<Material*>& materials)
{
    ForEachMesh(mParts, [&](StaticMeshResource& part) { part.CollectMaterials(materials); });
}

void MultiStaticMeshResource::DrawRecord(RenderView* view, ::DrawRecord& record)
{
    ForEachMesh(mParts, [&](StaticMeshResource& part) { part.DrawRecord(view, record); });
}

void MultiStaticMeshResource::Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box&)
{
    ForEachMesh(mParts,
                [&](StaticMeshResource& part)
                {
                    // Copied because Transform works in place and the pointer may lead to the box
                    // the part itself stores.
                    Box bounds = *part.GetLocalBounds();
                    bounds.Transform(world);
                    part.Prefetch(request, world, bounds);
                });
}

void MultiStaticMeshResource::DrawInstances(RenderView* view, const Instance* instances, int count)
{
    // One part takes the whole batch before the next begins: parts A and B with three placements
    // draw as A A A B B B.
    ForEachMesh(mParts, [&](StaticMeshResource& part) { part.DrawInstances(view, instances, count); });
}

void MultiStaticMeshResource::DrawInstanceList(RenderView* view, const Instance* instances, const uint32_t* indices,
                                               int count)
{
    ForEachMesh(mParts, [&](StaticMeshResource& part) { part.DrawInstanceList(view, instances, indices, count); });
}

void MultiStaticMeshResource::AddToDrawList(RenderView* view, const Matrix4x4& world, const Box& worldBounds,
                                            Array<::DrawRecord>& records, LightingRecord* lightInfo,
                                            const void* boneMatrices)
{
    ForEachMesh(mParts, [&](StaticMeshResource& part)
                { part.AddToDrawList(view, world, worldBounds, records, lightInfo, boneMatrices); });
}

void MultiStaticMeshResource::DrawRecords(RenderView*, ::DrawRecord*, const uint32_t*, int) {}

DROVMARK_DEFINE_CLASS(LodStaticMeshResource, StaticMeshResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("LOD Meshes", StaticMeshResource, DROVMARK_MEMBER(mLodMeshes));
    DROVMARK_LIST_ATTRIBUTE(FloatListAttribute, "LOD Info", DROVMARK_MEMBER(mLodInfo));
}

LodStaticMeshResource::~LodStaticMeshResource()
{
    ReleaseCounted(mLodMeshes);
}

void LodStaticMeshResource::AddLodMesh(StaticMeshResource* mesh)
{
    // The position in the list is the level number, finest first, so the order of calls matters
    // and a null still takes a number: after A, null, C the mesh C is level 2. mLodInfo is not
    // touched and has to be filled separately.
    AddCounted(mLodMeshes, mesh);
}

uint32_t LodStaticMeshResource::GetMemorySize()
{
    return uint32_t(sizeof(*this) + CountedListBytes(mLodMeshes) + size_t(mLodInfo.GetCapacity()) * sizeof(float));
}

StaticMeshResource* LodStaticMeshResource::GetLevel(int32_t level) const
{
    return MeshAtLevel(mLodMeshes, level);
}

bool LodStaticMeshResource::IsReady(StreamingManager* manager)
{
    return IsAnyLodResident(MakeLodMeshArray(mLodMeshes), *manager);
}

const Box* LodStaticMeshResource::GetLocalBounds()
{
    StaticMeshResource* finest = GetLevel(0);
    // The shared box stands in for a missing level 0, so that callers such as SortAndDraw can
    // dereference the result without a test.
    return finest != nullptr ? finest->GetLocalBounds() : &Box::Empty;
}

void LodStaticMeshResource::CollectMaterials(Array<Material*>& materials)
{
    ForEachMesh(mLodMeshes, [&](StaticMeshResource& mesh) { mesh.CollectMaterials(materials); });
}

int32_t LodStaticMeshResource::FindResidentLod(int32_t level, StreamingManager* manager)
{
    // The leading :: reaches the free function, as the bare name would find this member. With
    // levels 0 and 3 resident and 1 wanted, the search tries 1, 2, 3 and returns 3, although 0 is
    // nearer.
    return ::FindResidentLod(MakeLodMeshArray(mLodMeshes), level, manager);
}

int32_t LodStaticMeshResource::SelectLod(const Vector3* viewpoint, const Box& bounds)
{
    return SelectResidentLod(MakeLodMeshArray(mLodMeshes), mLodInfo, viewpoint, bounds);
}

void LodStaticMeshResource::DrawRecord(RenderView* view, ::DrawRecord& record)
{
    // SelectLod gives -1 when no level is resident; GetLevel turns that into null and the record
    // is not drawn.
    StaticMeshResource* mesh = GetLevel(SelectLod(ViewerPosition(view), record.mBounds));
    if (mesh != nullptr)
    {
        mesh->DrawRecord(view, record);
    }
}

void LodStaticMeshResource::Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds)
{
    // PrefetchLods is not given the matrix, so the callback carries it to each mesh. It captures
    // by reference, so the level array must not outlive this call.
    auto levels = MakeLodMeshArray(mLodMeshes, [&](StaticMeshResource& mesh, StreamingRequest& r)
                                   { mesh.Prefetch(&r, world, worldBounds); });
    PrefetchLods(levels, mLodInfo, *request, worldBounds);
}

bool LodStaticMeshResource::CanDrawInstanced()
{
    for (StaticMeshResource* mesh : mLodMeshes)
    {
        // One refusing level is enough, because SortAndDraw may spread the placements over all the
        // levels.
        if (mesh != nullptr && !mesh->CanDrawInstanced())
        {
            return false;
        }
    }
    return true;
}

// Null indices mean the first count placements. The lists store positions in the instances array
// itself, so each level can be given that array unchanged: indices 7, 2, 5 with chosen levels 1,
// 0, 1 become the list 2 for level 0 and 7, 5 for level 1. A placement whose choice is -1 enters
// no list.
void LodStaticMeshResource::SortAndDraw(RenderView* view, const Instance* instances, const uint32_t* indices, int count)
{
    const int levels = mLodMeshes.GetCount();
    Array<Array<uint32_t>> lists;
    lists.SetCount(levels);
    const Box& local = *GetLocalBounds();
    for (int i = 0; i < count; ++i)
    {
        const uint32_t index = indices != nullptr ? indices[i] : uint32_t(i);
        Box bounds = local;
        bounds.Transform(instances[index].mWorldMatrix);
        const int32_t level = SelectLod(ViewerPosition(view), bounds);
        if (level >= 0 && level < levels)
        {
            lists[level].Add(index);
        }
    }
    for (int level = 0; level < levels; ++level)
    {
        if (lists[level].GetCount() != 0 && mLodMeshes[level] != nullptr)
        {
            mLodMeshes[level]->DrawInstanceList(view, instances, lists[level].GetData(), lists[level].GetCount());
        }
    }
}

void LodStaticMeshResource::DrawInstances(RenderView* view, const Instance* instances, int count)
{
    SortAndDraw(view, instances, nullptr, count);
}

void LodStaticMeshResource::DrawInstanceList(RenderView* view, const Instance* instances, const uint32_t* indices,
                                             int count)
{
    SortAndDraw(view, instances, indices, count);
}

void LodStaticMeshResource::AddToDrawList(RenderView* view, const Matrix4x4& world, const Box&,
                                          Array<::DrawRecord>& records, LightingRecord* lightInfo,
                                          const void* boneMatrices)
{
    // The choice works from level 0's box whichever level ends up drawn, so it does not depend on
    // its own outcome.
    Box bounds = *GetLocalBounds();
    bounds.Transform(world);
    StaticMeshResource* mesh = GetLevel(SelectLod(ViewerPosition(view), bounds));
    if (mesh != nullptr)
    {
        mesh->AddToDrawList(view, world, bounds, records, lightInfo, boneMatrices);
    }
}

void LodStaticMeshResource::DrawRecords(RenderView*, ::DrawRecord*, const uint32_t*, int) {}
