/*
 * Builds a ragdoll from a fixed table of humanoid bones, steps it at its own slower rate and draws
 * it as boxes. Create turns the table into a skeleton, bind matrices and part names, from which
 * the resource is built and the instance set up. Step saves up scene time in mOwed, spends it in
 * whole ragdoll steps and then refreshes mJoints, the world positions Draw works from. A null
 * mResource means there is no ragdoll, and Step, Draw and GetLowestPoint then do nothing.
 */
#include "tools/sceneview/SceneRagdoll.h"

#include "anim/ragdoll/RagdollResource.h"
#include "anim/skeletal/Skeleton.h"
#include "base/system/Report.h"
#include "core/world/CollisionInterface.h"
#include "render/vertex/VertexArray.h"
#include "tools/sceneview/SceneBox.h"

#include <algorithm>
#include <cmath>

namespace
{
// The body's clothes, as blue, green, red, alpha.
constexpr uint8_t kRagdollTint[4] = {90, 160, 90, 255};
constexpr float kTrunkThickness = 0.3f;
constexpr float kLimbThickness = 0.12f;
constexpr float kHeadThickness = 0.22f;
constexpr float kHeadLength = 0.25f;
// How many of its own steps the ragdoll may owe at once: a stalled scene does not make it run away.
constexpr int kMostStepsAtOnce = 4;

// The humanoid standing at the origin in its bind pose, facing +y with its left along -x, feet at z = 0.
struct HumanoidBone
{
    const char* mName;
    int mParent;
    float mX, mY, mZ;
    bool mTrunk;
};
// The row number is the bone's index throughout: parents, bind matrices and joints all use it, as
// do kHeadBone and kUpperBodyBone, so moving a row means changing those too. Each parent stands
// before its children.
constexpr HumanoidBone kHumanoid[] = {
    {"Root", -1, 0.0f, 0.0f, 1.0f, true},           {"UpperBody", 0, 0.0f, 0.0f, 1.3f, true},
    {"Head", 1, 0.0f, 0.0f, 1.55f, false},          {"LeftUpperArm", 1, -0.2f, 0.0f, 1.45f, false},
    {"LeftLowerArm", 3, -0.5f, 0.0f, 1.45f, false}, {"LeftHand", 4, -0.75f, 0.0f, 1.45f, false},
    {"RightUpperArm", 1, 0.2f, 0.0f, 1.45f, false}, {"RightLowerArm", 6, 0.5f, 0.0f, 1.45f, false},
    {"RightHand", 7, 0.75f, 0.0f, 1.45f, false},    {"LowerBody", 1, 0.0f, 0.0f, 0.95f, true},
    {"LeftUpperLeg", 9, -0.1f, 0.0f, 0.9f, false},  {"LeftLowerLeg", 10, -0.1f, 0.0f, 0.5f, false},
    {"LeftFoot", 11, -0.1f, 0.0f, 0.1f, false},     {"RightUpperLeg", 9, 0.1f, 0.0f, 0.9f, false},
    {"RightLowerLeg", 13, 0.1f, 0.0f, 0.5f, false}, {"RightFoot", 14, 0.1f, 0.0f, 0.1f, false},
};
constexpr int kHumanoidBones = int(sizeof(kHumanoid) / sizeof(kHumanoid[0]));
constexpr int kHeadBone = 2;
constexpr int kUpperBodyBone = 1;

// The bone each body part follows, in the order of the parts.
constexpr const char* kPartBones[kRagdollPartCount] = {
    "UpperBody",    "LowerBody",     "Head",          "LeftUpperLeg",  "LeftLowerLeg",
    "LeftFoot",     "RightUpperLeg", "RightLowerLeg", "RightFoot",     "LeftUpperArm",
    "LeftLowerArm", "LeftHand",      "RightUpperArm", "RightLowerArm", "RightHand",
};

Vector3 BindPosition(int bone)
{
    return Vector3(kHumanoid[bone].mX, kHumanoid[bone].mY, kHumanoid[bone].mZ);
}
} // namespace

SceneRagdoll::SceneRagdoll() = default;

SceneRagdoll::~SceneRagdoll()
{
    Destroy();
}

bool SceneRagdoll::Create(const Vector3& feet, float turn, float tip)
{
    Destroy();
    auto* skeleton = new Skeleton();
    for (const HumanoidBone& limb : kHumanoid)
    {
        StaticBone bone;
        bone.mName = limb.mName;
        // Parents are given to the skeleton by name, and the root by an empty one.
        bone.mParentName = limb.mParent >= 0 ? kHumanoid[limb.mParent].mName : "";
        bone.mFlags = kBoneRotTrans;
        skeleton->GetBones().Add(bone);
    }
    skeleton->BuildBoneTables();
    mResource.Reset(new RagdollResource());
    mResource->SetSkeleton(skeleton, kAttributeReasonDefault);
    // Added in the table's order, so that matrix and bone share an index. The bind pose has
    // translations only, in model space and not relative to the parent.
    for (int bone = 0; bone < kHumanoidBones; ++bone)
    {
        Matrix4x4 bind = Matrix4x4::Identity;
        bind.SetTranslation(BindPosition(bone));
        mResource->GetPoseMatrices().Add(bind);
    }
    for (int part = 0; part < kRagdollPartCount; ++part)
    {
        mResource->SetBoneName(part, kPartBones[part]);
    }
    Matrix4x4 turnZ = Matrix4x4::Identity;
    turnZ.SetRotationZ(turn);
    Matrix4x4 tipX = Matrix4x4::Identity;
    tipX.SetRotationX(tip);
    // Points are multiplied from the left, so the body is first tipped about x, then turned about
    // z, and last moved to the feet. With no tip or turn and the feet at (3, 0, 0), the root
    // starts at (3, 0, 1).
    Matrix4x4 placement = tipX * turnZ;
    placement.SetRow3(3, feet);
    // Needs the skeleton, matrices and part names set above; the instance is set up only if the
    // resource could be built.
    if (!mResource->Build() || !mInstance.SetUp(mResource.Get(), placement))
    {
        ReportUnder("Scene", "The scene's ragdoll cannot be built");
        Destroy();
        return false;
    }
    mJoints.Clear(false);
    mParents.Clear(false);
    for (int bone = 0; bone < kHumanoidBones; ++bone)
    {
        // Filled from the bind pose, so that Draw has a figure to show before the first ragdoll
        // step.
        mJoints.Add(placement.TransformPoint(BindPosition(bone)));
        mParents.Add(kHumanoid[bone].mParent);
    }
    mBox.reset(MakeSceneBox(1.0f, kRagdollTint));
    return true;
}

void SceneRagdoll::Destroy()
{
    mBox.reset();
    // The instance was set up on the resource's raw pointer, so it is replaced before the resource
    // is let go.
    mInstance = RagdollInstance();
    mBones.Clear(false);
    mJoints.Clear(false);
    mParents.Clear(false);
    mOwed = 0.0f;
    mSteps = 0;
    mResource = nullptr;
}

void SceneRagdoll::Step(float step)
{
    if (mResource == nullptr)
    {
        return;
    }
    // Time beyond the limit is dropped. With a step time of a fifteenth, a scene step of one
    // second leaves about 0.267 owed and makes four ragdoll steps.
    mOwed = std::min(mOwed + step, kStepTime * float(kMostStepsAtOnce));
    // A little slack, so that four scene steps of a sixtieth make one step of a fifteenth despite rounding.
    const float due = kStepTime * (1.0f - 1e-4f);
    while (mOwed >= due)
    {
        // Takes off the full step time although slightly less was enough to get here, so the rest
        // can be a hair below zero; the clamp after the loop removes that.
        mOwed -= kStepTime;
        if (!mInstance.Step(gDefaultCollisionFilter, mRoot, mBones))
        {
            // A failed step gives up the owed time and leaves the joints where they were last
            // drawn.
            mOwed = 0.0f;
            return;
        }
        ++mSteps;
    }
    mOwed = std::max(mOwed, 0.0f);
    // The bones are empty until the first ragdoll step, so the count is 0 and the joints keep the
    // bind pose. Between ragdoll steps the same bones give the same joints again.
    const int count = std::min(mBones.GetCount(), mJoints.GetCount());
    // Read left to right: bone to root, then root to world through the instance's transform.
    const Matrix4x4 toWorld = mRoot * mInstance.mTransform;
    for (int bone = 0; bone < count; ++bone)
    {
        mJoints[bone] = (mBones[bone] * toWorld).GetTranslation();
    }
}

float SceneRagdoll::GetLowestPoint() const
{
    float lowest = INFINITY;
    if (mResource == nullptr)
    {
        return lowest;
    }
    for (const RagdollSphere& sphere : mResource->GetSpheres())
    {
        lowest = std::min(lowest, mInstance.mParticles[sphere.mParticle].mCurrent.z - sphere.mRadius);
    }
    return lowest;
}

void SceneRagdoll::Draw(LightingManager* lighting)
{
    if (mResource == nullptr)
    {
        return;
    }
    auto draw = [&](const Vector3& from, const Vector3& to, float thickness)
    {
        const Matrix4x4 world = SegmentBoxMatrix(from, to, thickness);
        DrawSceneBox(mBox.get(), world, UnitBoxBounds(world), lighting);
    };
    for (int bone = 0; bone < mJoints.GetCount(); ++bone)
    {
        const int parent = mParents[bone];
        if (parent >= 0)
        {
            // Thick only when both ends belong to the trunk: upper to lower body is 0.3, but upper
            // body to head is 0.12.
            const bool trunk = kHumanoid[bone].mTrunk && kHumanoid[parent].mTrunk;
            draw(mJoints[parent], mJoints[bone], trunk ? kTrunkThickness : kLimbThickness);
        }
    }
    // The head goes on along the neck.
    Vector3 neck = mJoints[kHeadBone] - mJoints[kUpperBodyBone];
    const float length = neck.Length();
    // Scaling by kHeadLength / length gives the head the same size however far the neck has
    // stretched. Joints that coincide give no direction, so the head is left out rather than
    // dividing by zero.
    if (length > 0.0f)
    {
        draw(mJoints[kHeadBone], mJoints[kHeadBone] + neck * (kHeadLength / length), kHeadThickness);
    }
}
