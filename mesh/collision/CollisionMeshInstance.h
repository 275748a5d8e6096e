#pragma once

#include "base/math/Box.h"
#include "collision/world/CollisionInstance.h"
#include "core/object/ClassRegistration.h"
#include "mesh/collision/MeshInstancePart.h"
#include "mesh/drawable/DrawableObject.h"

class MeshResource;
class ObjectDatabase;
struct StreamingRequest;

// A collision instance that is also drawn: besides its collision resource it carries a mesh, drawn with the instance's
// world transform. Its drawable box (the mesh's local bounds carried by the world transform) is recomputed at every
// change of the node, and while the instance is in an object database its drawable part is known to the current
// visibility system (DrawableRegistry.h), which is told of every change. Without a mesh it draws nothing and its
// drawable box keeps its last value (empty at first). Main thread only.
class CollisionMeshInstance : public CollisionInstance, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(CollisionMeshInstance)

public:
    CollisionMeshInstance() = default;
    ~CollisionMeshInstance() override;

    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    // The collision instance's, then the drawable box, then the visibility system told.
    void SetChanged() override;
    // The collision resource's request, then the mesh's.
    void SubmitStreaming(StreamingRequest& request) override;

    using CollisionInstance::GetBounds;
    void AddToDrawList(RenderView* view, Array<DrawRecord>& records) override;
    // The mesh's own records draw it; the instance has nothing of its own to draw.
    void Draw(RenderView* view) override;
    void Prefetch(StreamingRequest* request) override;
    bool IsVisible() const override { return WorldNode::IsVisible(); }
    void GetBounds(Box& bounds) override;
    const DrawableRenderState* GetRenderState() const override { return mMesh.GetRenderState(); }
    bool SetRenderState(const DrawableRenderState& state) override { return mMesh.SetRenderState(state); }

    // The "MeshResource" accessors; a live change (reason 2) refreshes the instance at once.
    MeshResource* GetMesh() const { return mMesh.Get(); }
    void SetMesh(MeshResource* const& mesh, int reason);

    const Box& GetDrawableBounds() const { return mDrawableBounds; }

private:
    Box mDrawableBounds = Box::Empty;
    MeshInstancePart mMesh;
};
