#pragma once

#include "anim/ragdoll/RagdollInstance.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "core/object/StateObject.h"
#include "mesh/drawable/GeometryObject.h"
#include "render/material/DrawableRenderState.h"

#include <cstdint>

class MsgUpdate;
class RagdollResource;
class SkinnedMeshResource;
struct StreamingRequest;

// The blend of poses: for t <= 0 the n matrices of a, for t >= 1 those of b, otherwise each element a (1 - t) + b t
// (no re-orthonormalising). out may be neither a nor b.
void MatrixArrayLerp(const Matrix4x4* a, const Matrix4x4* b, int count, Matrix4x4* out, float t);

// The states of a dead body.
enum RagdollBodyState : int32_t
{
    RagdollIdle = 0,       // made, not yet set up: updates do nothing
    RagdollSimulating = 1, // stepped 15 times a second
    RagdollAtRest = 2,     // the simulation reported rest; the last interpolation period still runs
    RagdollFrozen = 3,     // the final pose: no more work
};

// The body of a dead humanoid drawn from a limp-body simulation (RagdollInstance, not the rigid-body library): a
// geometry object with a skinned mesh that steps its simulation 15 times per second of game time whatever the frame
// rate (a slow frame runs several steps, each refreshing the bounds and the place), draws the pose interpolated
// between the last two simulated poses, and freezes in the latest pose one step period after the simulation comes to
// rest. The two pose buffers are written by alternate steps. Its local box holds every bone of both buffers, grown by
// half a metre.
//
// Whoever makes one sets it up (SetUp) before the first update; nothing in the game does yet. Updates reach it as
// MsgUpdate, whose delta is the frame's step time. The interpolated pose is blended over the bones that the mesh's
// skeleton and both buffers have. A simulation step that fails (reported by the ragdoll) ends the simulating: the
// body comes to rest where it is.
//
// Registered as "DeadHumanoidRagdoll" (parent "GeometryObject", a further base "StateObject"). Main thread only.
class DeadHumanoidRagdoll : public GeometryObject, public StateObject
{
    DROVMARK_DECLARE_CLASS(DeadHumanoidRagdoll)

public:
    // The step period and the factor that turns the time into the step into the interpolation factor.
    static constexpr float kStepPeriod = 0.06666667f;
    static constexpr float kInterpolationScale = 14.999999f;
    // The collision groups the body collides with.
    static constexpr uint32_t kCollisionMask = 0x04000000u;
    static constexpr float kBoundsMargin = 0.5f;
    // The draw record's clip flags.
    static constexpr uint32_t kDrawFlags = 63;

    DeadHumanoidRagdoll();
    // Releases the mesh and the ragdoll resource, frees the poses.
    ~DeadHumanoidRagdoll() override;

    // Sets the body up: the mesh, the simulation filled from the ragdoll resource at the root placement, both pose
    // buffers holding the bone matrices and both root matrices the root, then RagdollSimulating. False, reported and
    // the body left idle, without a mesh or with a simulation that cannot be set up.
    bool SetUp(SkinnedMeshResource* mesh, RagdollResource* ragdoll, const Matrix4x4& root,
               const Array<Matrix4x4>& bones);

    // The MsgUpdate handler.
    void OnUpdate(MsgUpdate& message);
    // The local box from both pose buffers, then the world bounds out of date.
    void ComputeBounds();

    // GeometryObject and the drawable part.
    const Box* GetLocalBounds() override { return &mLocalBox; }
    void Draw(RenderView* view) override;
    void Prefetch(StreamingRequest* request) override;
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;

    RagdollBodyState GetState() const { return mState; }
    float GetStepTimer() const { return mStepTimer; }
    int GetBufferIndex() const { return mBufferIndex; }
    const Array<Matrix4x4>& GetPoseBuffer(int index) const { return mPoses[index]; }
    const Matrix4x4& GetRootMatrix(int index) const { return mRoots[index]; }
    const Array<Matrix4x4>& GetShownBones() const { return mShownBones; }
    SkinnedMeshResource* GetMesh() const { return mMesh.Get(); }
    RagdollInstance& GetSimulation() { return mSimulation; }
    // Number of simulation steps run since the set-up.
    int GetStepCount() const { return mStepCount; }

private:
    int Latest() const { return mBufferIndex; }
    int Previous() const { return 1 - mBufferIndex; }
    // The node placed by the matrix and marked changed.
    void Place(const Matrix4x4& transform);
    // The bones the interpolated pose blends: those of the mesh's skeleton that both buffers hold.
    int BlendedBoneCount() const;

    uint32_t mCollisionMask = kCollisionMask;
    RagdollInstance mSimulation;
    // The simulation's resource, held while the simulation names it.
    Counted<RagdollResource> mRagdoll;
    Array<Matrix4x4> mPoses[2];
    Matrix4x4 mRoots[2] = {Matrix4x4::Identity, Matrix4x4::Identity};
    Array<Matrix4x4> mShownBones;
    int32_t mBufferIndex = 0;
    Counted<SkinnedMeshResource> mMesh;
    RagdollBodyState mState = RagdollIdle;
    float mStepTimer = 0.0f;
    DrawableRenderState mRenderState = DrawableRenderState::GetDefault();
    Box mLocalBox = Box::Empty;
    int mStepCount = 0;
};
