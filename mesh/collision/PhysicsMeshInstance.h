#pragma once

#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "collision/physics/PhysicsInstance.h"
#include "core/object/ClassRegistration.h"
#include "mesh/collision/MeshInstancePart.h"
#include "mesh/drawable/DrawableObject.h"

#include <cstdint>

class MeshResource;
class ObjectDatabase;
struct StreamingRequest;

// A rigid body that is also drawn: the physics is all the physics instance's; this class carries a mesh, placed by a
// fixed orientation relative to the body ("MeshOrientation"; the model matrix is the orientation followed by the
// node's world transform), and its world box ("VisualBounds"). Every change of the node (the simulation's write-back
// included) only marks the box out of date and tells the current visibility system (DrawableRegistry.h), which then
// reads the box: it is recomputed at most once per change, and never without a mesh (it keeps its last value, empty
// at first). A change of the orientation alone waits for the next change of the node. Main thread only.
class PhysicsMeshInstance : public PhysicsInstance, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(PhysicsMeshInstance)

public:
    // The node's flag that marks the visual bounds out of date.
    static constexpr uint32_t kFlagVisualBoundsOutOfDate = 0x10000;

    PhysicsMeshInstance() = default;
    ~PhysicsMeshInstance() override;

    // The own name when it is set, else the class name.
    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    // The physics instance's, then the visual bounds out of date and the visibility system told.
    void SetChanged() override;
    // The collision resource's request, then the mesh's.
    void SubmitStreaming(StreamingRequest& request) override;

    using PhysicsInstance::GetBounds;
    void AddToDrawList(RenderView* view, Array<DrawRecord>& records) override;
    // The mesh's own records draw it; the instance has nothing of its own to draw.
    void Draw(RenderView* view) override;
    void Prefetch(StreamingRequest* request) override;
    bool IsVisible() const override { return WorldNode::IsVisible(); }
    // The visual bounds, recomputed first when a mesh is set and they are out of date.
    void GetBounds(Box& bounds) override;
    const DrawableRenderState* GetRenderState() const override { return mMesh.GetRenderState(); }
    bool SetRenderState(const DrawableRenderState& state) override { return mMesh.SetRenderState(state); }

    // The mesh's orientation followed by the node's world transform.
    Matrix4x4 GetModelMatrix();

    // The "MeshResource" accessors; a live change (reason 2) refreshes the instance at once.
    MeshResource* GetMesh() const { return mMesh.Get(); }
    void SetMesh(MeshResource* const& mesh, int reason);
    const Matrix4x4& GetMeshOrientation() const { return mMeshOrientation; }
    void SetMeshOrientation(const Matrix4x4& orientation) { mMeshOrientation = orientation; }
    bool AreVisualBoundsOutOfDate() const { return (mFlags & kFlagVisualBoundsOutOfDate) != 0; }

private:
    String mName;
    Box mVisualBounds = Box::Empty;
    MeshInstancePart mMesh;
    Matrix4x4 mMeshOrientation = Matrix4x4::Identity;
};
