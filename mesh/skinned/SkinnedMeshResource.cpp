/*
 * Carries skinned placements through the draw queue. AddToDrawList packs a placement's matrix,
 * bounds, lights and bone matrices into a DrawRecord; DrawRecords later takes the records back and
 * passes them one by one to the concrete class's DrawRecord, with the record's skeleton in place
 * of the resource's own for that call. The skinned data travels in the record's user words as bare
 * pointers, so what they point to must stay alive until the queue has drawn. CreateInstance builds
 * the world node that feeds this path.
 */
#include "mesh/skinned/SkinnedMeshResource.h"

#include "anim/skeletal/Skeleton.h"
#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "mesh/skinned/SkinnedMeshInstance.h"
#include "render/DrawList.h"

namespace
{

// The box RegularSkinnedMeshResource reports: its instances take their bounds from their pose instead.
const Box kSharedSkinnedBounds(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));

// A rectangle without width or height stands for no scissor of its own, and DrawRecords then uses
// the whole viewport. With mX0 = mX1 = 10 it is empty whatever its height.
bool IsEmptyRect(const IntRect& rect)
{
    return rect.mX0 == rect.mX1 || rect.mY0 == rect.mY1;
}

} // namespace

DROVMARK_DEFINE_ABSTRACT_CLASS(SkinnedMeshResource, MeshResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Skeleton", Skeleton, DROVMARK_ACCESSORS(GetSkeleton, SetSkeletonAttribute));
    DROVMARK_ATTRIBUTE_CATEGORY("Lighting");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Shadow Mesh", SkinnedMeshResource,
                                          DROVMARK_ACCESSORS(GetShadowMesh, SetShadowMesh));
}

Material* SkinnedMeshResource::GetMaterialOverride(const ::DrawRecord& record)
{
    // The user words carry no type, so each getter must cast back to what its setter stored; a
    // change to one has to be made in the other.
    return static_cast<Material*>(record.mUserWords[kWordMaterialOverride]);
}

Skeleton* SkinnedMeshResource::GetRecordSkeleton(const ::DrawRecord& record)
{
    return static_cast<Skeleton*>(record.mUserWords[kWordSkeleton]);
}

const Matrix4x4* SkinnedMeshResource::GetBoneMatrices(const ::DrawRecord& record)
{
    return static_cast<const Matrix4x4*>(record.mUserWords[kWordBoneMatrices]);
}

const float* SkinnedMeshResource::GetShapeWeights(const ::DrawRecord& record)
{
    return static_cast<const float*>(record.mUserWords[kWordShapeWeights]);
}

void SkinnedMeshResource::SetRecordSkeleton(::DrawRecord& record, Skeleton* skeleton)
{
    record.mUserWords[kWordSkeleton] = skeleton;
}

void SkinnedMeshResource::SetBoneMatrices(::DrawRecord& record, const void* matrices)
{
    // The record only carries the pointer; nothing draws through it but reads.
    record.mUserWords[kWordBoneMatrices] = const_cast<void*>(matrices);
}

void SkinnedMeshResource::SetShapeWeights(::DrawRecord& record, const float* weights)
{
    record.mUserWords[kWordShapeWeights] = const_cast<float*>(weights);
}

void SkinnedMeshResource::SetMaterialOverride(::DrawRecord& record, Material* material)
{
    record.mUserWords[kWordMaterialOverride] = material;
}

SkinnedMeshResource::~SkinnedMeshResource() = default;

void SkinnedMeshResource::SetSkeleton(Skeleton* skeleton)
{
    mSkeleton.Reset(skeleton);
}

void SkinnedMeshResource::SetSkeletonAttribute(Skeleton* const& skeleton, int)
{
    SetSkeleton(skeleton);
}

void SkinnedMeshResource::SetShadowMesh(SkinnedMeshResource* const& mesh, int)
{
    mShadowMesh.Reset(mesh);
}

CoreObject* SkinnedMeshResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(gGlobalContext.mDatabase);
    CoreObject* object = ClassRegistry::CreateObject(&SkinnedMeshInstance::StaticClassDescriptor, callback);
    auto* instance = object != nullptr ? RttiCast<SkinnedMeshInstance>(object) : nullptr;
    // An object that is not a SkinnedMeshInstance goes back to the caller as created, with no
    // resource, no MsgInit and no database entry. A failed creation returns null the same way.
    if (instance == nullptr)
    {
        return object;
    }
    SkinnedMeshResource* self = this;
    // The resource has to be set before MsgInit is sent, because the instance's OnInit binds its
    // pose to the resource's skeleton. The database receives the instance only after that.
    instance->SetResource(self, kAttributeReasonChange);
    MsgInit init(nullptr, database);
    instance->SendMessage(init);
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(instance);
    }
    return instance;
}

void SkinnedMeshResource::Prefetch(StreamingRequest*, const Matrix4x4&, const Box&, const void*) {}

void SkinnedMeshResource::AddToDrawList(RenderView*, const Matrix4x4& world, const Box& worldBounds,
                                        Array<::DrawRecord>& records, LightingRecord* lightInfo,
                                        const void* boneMatrices)
{
    ::DrawRecord record;
    record.mResource = this;
    record.mWorldMatrix = world;
    record.mBounds = worldBounds;
    record.mLightInfo = lightInfo;
    SetBoneMatrices(record, boneMatrices);
    records.Add(record);
}

void SkinnedMeshResource::DrawRecords(RenderView* view, ::DrawRecord* records, const uint32_t* indices, int count)
{
    if (count <= 0)
    {
        return;
    }
    // The resource's own skeleton, held across the loop so that a swap never drops its last reference.
    Counted<Skeleton> held;
    for (int i = 0; i < count; ++i)
    {
        ::DrawRecord& record = records[indices[i]];
        // Scissor and clip flags are set for each record, since the record before may have left
        // its own in force.
        DrawList::SetScissor(IsEmptyRect(record.mScissor) ? DrawList::GetViewport() : record.mScissor);
        DrawList::SetClipFlags(static_cast<int32_t>(record.mClipFlags));
        Skeleton* recordSkeleton = GetRecordSkeleton(record);
        if (recordSkeleton != nullptr)
        {
            held.Reset(mSkeleton.Get());
            // SetSkeleton is virtual, so an override in a derived class runs for the swap and
            // again for the restore.
            SetSkeleton(recordSkeleton);
        }
        DrawRecord(view, record);
        // The restore happens after each record, not once at the end, because a later record may
        // name no skeleton. With own skeleton A and two records naming B and none, the first draws
        // with B and the second must find A in place again.
        if (recordSkeleton != nullptr)
        {
            SetSkeleton(held.Get());
        }
    }
}

DROVMARK_DEFINE_CLASS(RegularSkinnedMeshResource, SkinnedMeshResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Mesh Description");
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

RegularSkinnedMeshResource::~RegularSkinnedMeshResource() = default;

const Box* RegularSkinnedMeshResource::GetLocalBounds()
{
    return &kSharedSkinnedBounds;
}

void RegularSkinnedMeshResource::DrawRecord(RenderView*, ::DrawRecord&) {}

void RegularSkinnedMeshResource::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
}
