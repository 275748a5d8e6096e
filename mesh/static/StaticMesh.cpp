/*
 * Places a shared mesh resource in the scene, once or many times. StaticMesh has no transform of
 * its own: it draws with the identity matrix, so the resource's local bounds also serve as its
 * world bounds. Adding the object to a database registers it as a drawable, after which the draw,
 * shadow and prefetch calls hand the work to the resource and do nothing while none is set.
 * MultiStaticMeshInstance instead keeps an array of placements, culls each against the view and
 * passes the survivors to the resource in one call.
 */
#include "mesh/static/StaticMesh.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ListAttributes.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "render/DrawList.h"
#include "render/core/LightingRecord.h"
#include "render/core/VuConstantBlock.h"
#include "render/material/DrawableRenderState.h"

#include <cfloat>

namespace
{
// The bounds of an object without a resource.
const Box kUnitBox(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
// The stored width of a placement record in object files.
constexpr uint32_t kInstanceFileWidth = 96;
} // namespace

bool operator==(const StaticMeshResource::Instance& a, const StaticMeshResource::Instance& b)
{
    return a.mWorldMatrix == b.mWorldMatrix && a.mColor == b.mColor && a.mClipFlags == b.mClipFlags;
}

DROVMARK_DEFINE_CLASS(StaticMesh, CoreObject)
{
    DROVMARK_BASE(DrawableObject);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", StaticMeshResource, DROVMARK_ACCESSORS(GetResource, SetResource));
}

StaticMesh::~StaticMesh() = default;

// An empty own name falls back to the base class's name, so setting an empty name brings that one
// back.
String StaticMesh::GetName() const
{
    return mName.GetLength() != 0 ? mName : CoreObject::GetName();
}

bool StaticMesh::SetName(const String& name)
{
    mName = name;
    return true;
}

void StaticMesh::OnAddedToDatabase(ObjectDatabase* database)
{
    CoreObject::OnAddedToDatabase(database);
    RegisterDrawable(this);
}

void StaticMesh::OnRemovedFromDatabase(ObjectDatabase* database)
{
    // Undone in the reverse order of OnAddedToDatabase: the drawable is unregistered before the
    // base class handles the removal.
    UnregisterDrawable(this);
    CoreObject::OnRemovedFromDatabase(database);
}

void StaticMesh::SetResource(StaticMeshResource* const& resource, int)
{
    mResource.Reset(resource);
}

void StaticMesh::AddToDrawList(RenderView* view, Array<DrawRecord>& records)
{
    if (mResource == nullptr)
    {
        return;
    }
    Box bounds = Box::Empty;
    GetBounds(bounds);
    mResource->AddToDrawList(view, Matrix4x4::Identity, bounds, records, &GetLightInfo(), nullptr);
}

// Needs mResource, which the callers test first. The bounds come from it even when mesh is its
// shadow mesh. lightInfo is held by pointer and must outlive the call.
void StaticMesh::DrawWith(RenderView* view, StaticMeshResource* mesh, LightingRecord* lightInfo)
{
    DrawRecord record;
    record.mWorldMatrix = Matrix4x4::Identity;
    record.mBounds = *mResource->GetLocalBounds();
    record.mLightInfo = lightInfo;
    mesh->DrawRecord(view, record);
}

void StaticMesh::Draw(RenderView* view)
{
    if (mResource != nullptr)
    {
        DrawWith(view, mResource.Get(), &GetLightInfo());
    }
}

void StaticMesh::DrawForShadow(RenderView* view)
{
    if (mResource == nullptr || mResource->GetShadowMesh() == nullptr)
    {
        return;
    }
    LightingRecord unlit;
    DrawWith(view, mResource->GetShadowMesh(), &unlit);
}

void StaticMesh::Prefetch(StreamingRequest* request)
{
    if (mResource != nullptr)
    {
        mResource->Prefetch(request, Matrix4x4::Identity, *mResource->GetLocalBounds());
    }
}

bool StaticMesh::IsInVisibleRange(const Vector3& point)
{
    if (mResource == nullptr)
    {
        return true;
    }
    float distance = mResource->GetMaximumVisibleDistance();
    // Tested before scaling, since a scaled marker would no longer compare equal and would be
    // taken for a real distance.
    if (distance == MeshResource::kUnlimitedDistance || distance == FLT_MAX)
    {
        return true;
    }
    distance *= DrawList::GetDistanceScale();
    Box bounds = Box::Empty;
    GetBounds(bounds);
    // Squares are compared, which saves a root. A limit of 100 at scale 0.5 becomes 50, so bounds
    // 40 away pass with 1600 < 2500, while bounds exactly 50 away do not.
    return bounds.DistanceSquared(point) < distance * distance;
}

void StaticMesh::GetBounds(Box& bounds)
{
    bounds = mResource != nullptr ? *mResource->GetLocalBounds() : kUnitBox;
}

const DrawableRenderState* StaticMesh::GetRenderState() const
{
    // The shared default stands in for a missing resource, so the result is not null.
    return mResource != nullptr ? &mResource->GetResourceRenderState() : &DrawableRenderState::GetDefault();
}

bool StaticMesh::SetRenderState(const DrawableRenderState& state)
{
    if (mResource == nullptr)
    {
        return false;
    }
    // The state lives in the resource, so the change reaches all objects that use the same one.
    mResource->GetResourceRenderState() = state;
    return true;
}

DROVMARK_DEFINE_CLASS(MultiStaticMeshInstance, StaticMesh)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Instances", StaticMeshResource::Instance, kInstanceFileWidth,
                                    DROVMARK_MEMBER(mInstances));
    // The box is stored, not derived from the instances; whoever changes the placements must
    // update it too. The infinite default holds any placement.
    DROVMARK_ATTRIBUTE(BoxAttribute, "Bounding Box", DROVMARK_MEMBER(mBounds), Box::Infinite);
}

MultiStaticMeshInstance::~MultiStaticMeshInstance() = default;

void MultiStaticMeshInstance::Draw(RenderView* view)
{
    if (mResource == nullptr)
    {
        return;
    }
    Array<uint32_t> visible;
    visible.Reserve(mInstances.GetCount());
    const Box& local = *mResource->GetLocalBounds();
    for (int i = 0; i < mInstances.GetCount(); ++i)
    {
        StaticMeshResource::Instance& instance = mInstances[i];
        // A copy, because Transform changes the box in place and the next instance needs the local
        // one again.
        Box world = local;
        world.Transform(instance.mWorldMatrix);
        const int32_t flags = DrawList::ClassifyBox(world.mMin, world.mMax);
        // Stored in the instance itself, since DrawInstanceList receives the whole array and only
        // indices for the visible ones. With five instances of which 1 and 3 are culled, the list
        // is 0, 2, 4.
        instance.mClipFlags = uint32_t(flags);
        if (flags != kVuClipWordCulled)
        {
            visible.Add(uint32_t(i));
        }
    }
    mResource->DrawInstanceList(view, mInstances.GetData(), visible.GetData(), visible.GetCount());
}

void MultiStaticMeshInstance::GetBounds(Box& bounds)
{
    bounds = mBounds;
}
