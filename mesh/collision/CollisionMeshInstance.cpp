/*
 * Ties a collision instance to the mesh that draws it: the database, change and streaming
 * overrides run the collision instance's part first and then do the mesh's share. SetChanged
 * computes the world box that AddToDrawList and GetBounds later hand out, so the box is only as
 * fresh as the last SetChanged.
 */
#include "mesh/collision/CollisionMeshInstance.h"

#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "mesh/drawable/MeshResource.h"

DROVMARK_DEFINE_CLASS(CollisionMeshInstance, CollisionInstance)
{
    DROVMARK_BASE(DrawableObject);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("MeshResource", MeshResource, DROVMARK_ACCESSORS(GetMesh, SetMesh));
}

CollisionMeshInstance::~CollisionMeshInstance() = default;

void CollisionMeshInstance::OnAddedToDatabase(ObjectDatabase* database)
{
    CollisionInstance::OnAddedToDatabase(database);
    RegisterDrawable(this);
}

void CollisionMeshInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    CollisionInstance::OnRemovedFromDatabase(database);
    UnregisterDrawable(this);
}

void CollisionMeshInstance::SetChanged()
{
    CollisionInstance::SetChanged();
    // The box is written before the notice goes out, so a visibility system that reads it in
    // answer gets the new one.
    mMesh.ComputeWorldBounds(GetWorldTransform(), mDrawableBounds);
    NotifyDrawableBoundsChanged(this);
}

void CollisionMeshInstance::SubmitStreaming(StreamingRequest& request)
{
    CollisionInstance::SubmitStreaming(request);
    mMesh.SubmitStreaming(request);
}

void CollisionMeshInstance::AddToDrawList(RenderView* view, Array<DrawRecord>& records)
{
    mMesh.AddToDrawList(view, GetWorldTransform(), mDrawableBounds, records, &GetLightInfo());
}

void CollisionMeshInstance::Draw(RenderView*) {}

void CollisionMeshInstance::Prefetch(StreamingRequest* request)
{
    if (request != nullptr)
    {
        SubmitStreaming(*request);
    }
}

void CollisionMeshInstance::GetBounds(Box& bounds)
{
    bounds = mDrawableBounds;
}

void CollisionMeshInstance::SetMesh(MeshResource* const& mesh, int reason)
{
    // Setting the mesh already held does nothing. For a reason other than a live change, the box
    // waits for the next SetChanged.
    if (mMesh.Set(mesh) && reason == kAttributeReasonChange)
    {
        SetChanged();
    }
}
