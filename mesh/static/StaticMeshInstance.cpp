/*
 * Turns a world node's transform, bounds and lighting into draw calls on a counted mesh resource.
 * AddToDrawList lets the resource append records to a list, while Draw and DrawForShadow go
 * through DrawWith, which builds one record on the stack and has the given mesh draw it at once.
 * The resource may be null, so each method that reaches into it tests it first; DrawWith does not
 * and relies on its callers for that.
 */
#include "mesh/static/StaticMeshInstance.h"

#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/DrawList.h"
#include "render/core/LightingRecord.h"
#include "render/material/DrawableRenderState.h"

#include <cfloat>

namespace
{

// The local bounds of an instance without a resource.
const Box kUnitBox(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));

} // namespace

DROVMARK_DEFINE_CLASS(StaticMeshInstance, GeometryObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", StaticMeshResource, DROVMARK_ACCESSORS(GetResource, SetResource));
}

StaticMeshInstance::~StaticMeshInstance() = default;

String StaticMeshInstance::GetName() const
{
    // Setting an empty name therefore brings the base class's name back.
    return mName.GetLength() != 0 ? mName : GeometryObject::GetName();
}

bool StaticMeshInstance::SetName(const String& name)
{
    mName = name;
    return true;
}

bool StaticMeshInstance::HasOwnName() const
{
    return mName.GetLength() != 0;
}

void StaticMeshInstance::SetResource(StaticMeshResource* const& resource, int)
{
    if (!mResource.Reset(resource))
    {
        return;
    }
    // The local bounds are the mesh's.
    InvalidateBounds();
}

const Box* StaticMeshInstance::GetLocalBounds()
{
    return mResource != nullptr ? mResource->GetLocalBounds() : &kUnitBox;
}

float StaticMeshInstance::GetDrawDistance()
{
    if (mResource == nullptr)
    {
        return kUnlimitedDrawDistance;
    }
    const float distance = mResource->GetMaximumVisibleDistance();
    // Neither value may be scaled: FLT_MAX times 2 overflows to infinity, and times 0.5 it becomes
    // an ordinary finite limit.
    if (distance == MeshResource::kUnlimitedDistance || distance == FLT_MAX)
    {
        return distance;
    }
    return distance * DrawList::GetDistanceScale();
}

void StaticMeshInstance::AddToDrawList(RenderView* view, Array<DrawRecord>& records)
{
    if (mResource == nullptr)
    {
        return;
    }
    Box bounds = Box::Empty;
    GetBounds(bounds);
    // The lighting goes in by address, and the base resource stores that pointer in its record, so
    // this node must outlive the use of the records.
    mResource->AddToDrawList(view, GetWorldTransform(), bounds, records, &GetLightInfo(), nullptr);
}

void StaticMeshInstance::DrawWith(RenderView* view, StaticMeshResource* mesh, LightingRecord* lightInfo)
{
    DrawRecord record;
    record.mWorldMatrix = GetWorldTransform();
    record.mBounds = *GetWorldBounds();
    record.mLightInfo = lightInfo;
    mesh->DrawRecord(view, record);
}

void StaticMeshInstance::Draw(RenderView* view)
{
    if (mResource == nullptr)
    {
        return;
    }
    CopyLinkFrom(view);
    DrawWith(view, mResource.Get(), &GetLightInfo());
}

void StaticMeshInstance::DrawForShadow(RenderView* view)
{
    // There is no fallback to the visible mesh: a resource without a shadow mesh draws nothing
    // here.
    if (mResource == nullptr || mResource->GetShadowMesh() == nullptr)
    {
        return;
    }
    // Replaces the node's own lighting and lives only until this call returns, so the shadow mesh
    // must not keep the record's light pointer.
    LightingRecord unlit;
    DrawWith(view, mResource->GetShadowMesh(), &unlit);
}

void StaticMeshInstance::Prefetch(StreamingRequest* request)
{
    if (mResource != nullptr)
    {
        mResource->Prefetch(request, GetWorldTransform(), *GetWorldBounds());
    }
}

const DrawableRenderState* StaticMeshInstance::GetRenderState() const
{
    return mResource != nullptr ? &mResource->GetResourceRenderState() : &DrawableRenderState::GetDefault();
}

bool StaticMeshInstance::SetRenderState(const DrawableRenderState& state)
{
    if (mResource == nullptr)
    {
        return false;
    }
    mResource->GetResourceRenderState() = state;
    return true;
}
