/*
 * Draws a rigid body through a mesh and works out its world box lazily. SetChanged only raises a
 * flag; GetBounds, which AddToDrawList also goes through, recomputes the box when the flag is up
 * and lowers it again.
 */
#include "mesh/collision/PhysicsMeshInstance.h"

#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "mesh/drawable/MeshResource.h"

DROVMARK_DEFINE_CLASS(PhysicsMeshInstance, PhysicsInstance)
{
    DROVMARK_BASE(DrawableObject);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(BoxAttribute, "VisualBounds", DROVMARK_MEMBER(mVisualBounds), Box::Empty);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("MeshResource", MeshResource, DROVMARK_ACCESSORS(GetMesh, SetMesh));
    DROVMARK_ATTRIBUTE(MatrixAttribute, "MeshOrientation", DROVMARK_MEMBER(mMeshOrientation), Matrix4x4::Identity);
}

PhysicsMeshInstance::~PhysicsMeshInstance() = default;

String PhysicsMeshInstance::GetName() const
{
    // An empty own name counts as unset, so SetName with an empty string brings the inherited name
    // back.
    return mName.GetLength() != 0 ? mName : PhysicsInstance::GetName();
}

bool PhysicsMeshInstance::SetName(const String& name)
{
    mName = name;
    return true;
}

void PhysicsMeshInstance::OnAddedToDatabase(ObjectDatabase* database)
{
    PhysicsInstance::OnAddedToDatabase(database);
    RegisterDrawable(this);
}

void PhysicsMeshInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    PhysicsInstance::OnRemovedFromDatabase(database);
    UnregisterDrawable(this);
}

void PhysicsMeshInstance::SetChanged()
{
    PhysicsInstance::SetChanged();
    // The flag goes up before the notice, since a visibility system that reads the box in answer
    // would otherwise be given the old one.
    mFlags |= kFlagVisualBoundsOutOfDate;
    NotifyDrawableBoundsChanged(this);
}

void PhysicsMeshInstance::SubmitStreaming(StreamingRequest& request)
{
    PhysicsInstance::SubmitStreaming(request);
    mMesh.SubmitStreaming(request);
}

Matrix4x4 PhysicsMeshInstance::GetModelMatrix()
{
    // The left factor applies first: a mesh point is turned by the orientation in the body's own
    // space and then placed in the world. Swapped, the orientation would act about the world's
    // origin.
    return mMeshOrientation * GetWorldTransform();
}

void PhysicsMeshInstance::AddToDrawList(RenderView* view, Array<DrawRecord>& records)
{
    if (mMesh.Get() == nullptr)
    {
        return;
    }
    Box bounds;
    GetBounds(bounds);
    // The model matrix, as for the bounds: drawn at the bare world transform, a mesh with an orientation would be
    // drawn away from the box the view culls it by.
    mMesh.AddToDrawList(view, GetModelMatrix(), bounds, records, &GetLightInfo());
}

void PhysicsMeshInstance::Draw(RenderView*) {}

void PhysicsMeshInstance::Prefetch(StreamingRequest* request)
{
    if (request != nullptr)
    {
        SubmitStreaming(*request);
    }
}

void PhysicsMeshInstance::GetBounds(Box& bounds)
{
    // A flag raised while there is no mesh stays up, so the box is computed at the first call
    // after a mesh is set.
    if (mMesh.Get() != nullptr && AreVisualBoundsOutOfDate())
    {
        mMesh.ComputeWorldBounds(GetModelMatrix(), mVisualBounds);
        mFlags &= ~kFlagVisualBoundsOutOfDate;
    }
    bounds = mVisualBounds;
}

void PhysicsMeshInstance::SetMesh(MeshResource* const& mesh, int reason)
{
    // A live change goes through SetChanged so that the new mesh's box is recomputed; for other
    // reasons the flag is left as it is.
    if (mMesh.Set(mesh) && reason == kAttributeReasonChange)
    {
        SetChanged();
    }
}
