/*
 * Steps a limp-body simulation at a fixed rate and draws a blend of its last two poses. SetUp
 * fills both pose buffers and starts the body; OnUpdate then counts mStepTimer down, flips
 * mBufferIndex and lets the simulation write the buffer that has become the latest, so the other
 * one holds the pose before it. Draw uses what OnUpdate left in mShownBones and the node's
 * transform, which trail the simulation by up to one step period. The state moves from simulating
 * to rest to frozen, and SetUp starts it afresh.
 */
#include "weapons/objects/DeadHumanoidRagdoll.h"

#include "anim/ragdoll/RagdollResource.h"
#include "anim/skeletal/Skeleton.h"
#include "base/system/Report.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/CollisionInterface.h"
#include "mesh/skinned/SkinnedMeshResource.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(DeadHumanoidRagdoll, GeometryObject)
{
    DROVMARK_BASE(StateObject);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
}

namespace
{
constexpr const char* kReportCategory = "Ragdoll";
constexpr int kMatrixElements = 16;

void GrowBy(Box& box, const Vector3& p)
{
    box.mMin = Vector3(std::min(box.mMin.x, p.x), std::min(box.mMin.y, p.y), std::min(box.mMin.z, p.z));
    box.mMax = Vector3(std::max(box.mMax.x, p.x), std::max(box.mMax.y, p.y), std::max(box.mMax.z, p.z));
}
} // namespace

void MatrixArrayLerp(const Matrix4x4* a, const Matrix4x4* b, int count, Matrix4x4* out, float t)
{
    if (t <= 0.0f)
    {
        std::copy(a, a + count, out);
        return;
    }
    if (t >= 1.0f)
    {
        std::copy(b, b + count, out);
        return;
    }
    const float s = 1.0f - t;
    for (int i = 0; i < count; ++i)
    {
        for (int e = 0; e < kMatrixElements; ++e)
        {
            // Blending by element does not keep the axes at unit length: two rotations 90 degrees
            // apart give, at t = 0.5, axes about 0.71 long.
            out[i][e] = a[i][e] * s + b[i][e] * t;
        }
    }
}

DeadHumanoidRagdoll::DeadHumanoidRagdoll() = default;

// Members are destroyed in reverse order of declaration, so mRagdoll lets its resource go while
// mSimulation still exists.
DeadHumanoidRagdoll::~DeadHumanoidRagdoll()
{
    // The simulation names the resource without a reference: it forgets it before the reference goes.
    mSimulation.mResource = nullptr;
}

bool DeadHumanoidRagdoll::SetUp(SkinnedMeshResource* mesh, RagdollResource* ragdoll, const Matrix4x4& root,
                                const Array<Matrix4x4>& bones)
{
    if (mesh == nullptr)
    {
        ReportUnder(kReportCategory, "A dead body cannot be set up without its skinned mesh");
        return false;
    }
    // Nothing of the body is changed before the simulation accepts the resource, so a refusal
    // leaves the mesh, poses and state as they were.
    if (!mSimulation.SetUp(ragdoll, root))
    {
        return false;
    }
    mRagdoll.Reset(ragdoll);
    mMesh.Reset(mesh);
    for (int i = 0; i < 2; ++i)
    {
        mPoses[i] = bones;
        mRoots[i] = root;
    }
    mShownBones = bones;
    mBufferIndex = 0;
    // A timer at 0 makes the next update with a delta of 0 or more run the first step at once.
    mStepTimer = 0.0f;
    mStepCount = 0;
    mState = RagdollSimulating;
    Place(root);
    ComputeBounds();
    return true;
}

void DeadHumanoidRagdoll::ComputeBounds()
{
    Box box = Box::Empty;
    const Array<Matrix4x4>& latest = mPoses[Latest()];
    const Array<Matrix4x4>& previous = mPoses[Previous()];
    for (int i = 0; i < latest.GetCount(); ++i)
    {
        // A buffer the simulation wrote shorter than the other adds only what it has.
        if (i < previous.GetCount())
        {
            GrowBy(box, previous[i].GetTranslation());
        }
        GrowBy(box, latest[i].GetTranslation());
    }
    // Only the bones' origins were measured; the margin makes room for the skin around them.
    box.mMin = box.mMin - Vector3(kBoundsMargin, kBoundsMargin, kBoundsMargin);
    box.mMax = box.mMax + Vector3(kBoundsMargin, kBoundsMargin, kBoundsMargin);
    mLocalBox = box;
    InvalidateBounds();
}

void DeadHumanoidRagdoll::Place(const Matrix4x4& transform)
{
    SetLocalTransform(transform);
    SetChanged();
}

int DeadHumanoidRagdoll::BlendedBoneCount() const
{
    const Skeleton* skeleton = mMesh != nullptr ? mMesh->GetSkeleton() : nullptr;
    const int bones = skeleton != nullptr ? skeleton->GetBoneCount() : 0;
    return std::min({bones, mPoses[0].GetCount(), mPoses[1].GetCount()});
}

// A delta that is not finite must not reach mStepTimer: a NaN would stay there for good, and an
// infinite one would keep the stepping loop from ever ending.
void DeadHumanoidRagdoll::OnUpdate(MsgUpdate& message)
{
    // Idle: not set up, there is nothing to step or draw yet.
    if (mState == RagdollFrozen || mState == RagdollIdle || !std::isfinite(message.mDelta))
    {
        return;
    }
    mStepTimer -= message.mDelta;
    if (mState == RagdollSimulating && mStepTimer <= 0.0f)
    {
        const CollisionFilter filter(mCollisionMask);
        bool stepped = true;
        do
        {
            // One pass for each period that has run out. With 0.01 s left, a frame of 0.2 s takes
            // the timer to -0.19, and three passes bring it back to 0.01.
            mStepTimer += kStepPeriod;
            ComputeBounds();
            Place(mRoots[Latest()]);
            // The flip comes before the step, so the step overwrites the older pose and the one
            // just finished becomes the start of the blend.
            mBufferIndex = Previous();
            if (stepped)
            {
                stepped = mSimulation.Step(filter, mRoots[Latest()], mPoses[Latest()]);
                ++mStepCount;
            }
        } while (mStepTimer <= 0.0f);
        if (!stepped || mSimulation.IsAtRest())
        {
            mState = RagdollAtRest;
        }
        mShownBones = mPoses[Previous()];
        // The timer holds the time left to the next step. With 0.05 s left, t is (0.0667 - 0.05) *
        // 15, about 0.25.
        const float t = (kStepPeriod - mStepTimer) * kInterpolationScale;
        Matrix4x4 root;
        MatrixArrayLerp(&mRoots[Previous()], &mRoots[Latest()], 1, &root, t);
        ComputeBounds();
        Place(root);
        return;
    }
    // Rest was noted when the last pose was written, but the blend towards that pose needs one
    // more period; only then is it shown as it is.
    if (mStepTimer <= 0.0f && mState == RagdollAtRest)
    {
        mState = RagdollFrozen;
        mShownBones = mPoses[Latest()];
        SetLocalTransform(mRoots[Latest()]);
        ComputeBounds();
        SetChanged();
        return;
    }
    const float t = (kStepPeriod - mStepTimer) * kInterpolationScale;
    const int count = BlendedBoneCount();
    mShownBones.SetCount(count);
    MatrixArrayLerp(mPoses[Previous()].GetData(), mPoses[Latest()].GetData(), count, mShownBones.GetData(), t);
    Matrix4x4 root;
    MatrixArrayLerp(&mRoots[Previous()], &mRoots[Latest()], 1, &root, t);
    SetLocalTransform(root);
    ComputeBounds();
    SetChanged();
}

void DeadHumanoidRagdoll::Draw(RenderView* view)
{
    if (mMesh == nullptr)
    {
        return;
    }
    ::DrawRecord record;
    record.mWorldMatrix = GetWorldTransform();
    record.mBounds = *GetWorldBounds();
    record.mLightInfo = &GetLightInfo();
    record.mClipFlags = kDrawFlags;
    SkinnedMeshResource::SetBoneMatrices(record, mShownBones.GetData());
    mMesh->DrawRecord(view, record);
}

void DeadHumanoidRagdoll::Prefetch(StreamingRequest* request)
{
    if (request != nullptr && mMesh != nullptr)
    {
        request->Submit(mMesh.Get());
    }
}

bool DeadHumanoidRagdoll::SetRenderState(const DrawableRenderState& state)
{
    mRenderState = state;
    return true;
}
