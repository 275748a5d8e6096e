#pragma once

#include "anim/ragdoll/RagdollInstance.h"
#include "anim/ragdoll/RagdollResource.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/GlobalContext.h"
#include "tests/anim/skeletal/SkeletalTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

// The ragdoll tests' fixtures: a mini humanoid skeleton (the fifteen ragdoll bones in mixed case, a root above the
// upper body, a finger under the left hand and a second bone named like the head) standing in a T-pose at the
// origin, facing +Y with its left along -X, feet at z = 0; a ragdoll resource built from it; and a collision world
// with a floor.

constexpr float kPi = 3.14159265f;

inline float Radians(float degrees)
{
    return degrees * kPi / 180.0f;
}

inline void ExpectMatrixNear(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "entry " << i;
    }
}

struct HumanoidBone
{
    const char* mName;
    const char* mParent;
    Vector3 mPosition; // in the bind pose
};

inline const std::vector<HumanoidBone>& HumanoidBones()
{
    static const std::vector<HumanoidBone> bones = {
        {"Root", "", Vector3(0.0f, 0.0f, 1.0f)},
        {"UpperBody", "Root", Vector3(0.0f, 0.0f, 1.2f)},
        {"Head", "UpperBody", Vector3(0.0f, 0.0f, 1.55f)},
        {"LeftUpperArm", "UpperBody", Vector3(-0.2f, 0.0f, 1.45f)},
        {"LeftLowerArm", "LeftUpperArm", Vector3(-0.5f, 0.0f, 1.45f)},
        {"LeftHand", "LeftLowerArm", Vector3(-0.75f, 0.0f, 1.45f)},
        {"LeftFinger", "LeftHand", Vector3(-0.85f, 0.0f, 1.45f)},
        {"RightUpperArm", "UpperBody", Vector3(0.2f, 0.0f, 1.45f)},
        {"RightLowerArm", "RightUpperArm", Vector3(0.5f, 0.0f, 1.45f)},
        {"RightHand", "RightLowerArm", Vector3(0.75f, 0.0f, 1.45f)},
        {"LowerBody", "UpperBody", Vector3(0.0f, 0.0f, 0.95f)},
        {"LeftUpperLeg", "LowerBody", Vector3(-0.1f, 0.0f, 0.9f)},
        {"LeftLowerLeg", "LeftUpperLeg", Vector3(-0.1f, 0.0f, 0.5f)},
        {"LeftFoot", "LeftLowerLeg", Vector3(-0.1f, 0.0f, 0.1f)},
        {"RightUpperLeg", "LowerBody", Vector3(0.1f, 0.0f, 0.9f)},
        {"RightLowerLeg", "RightUpperLeg", Vector3(0.1f, 0.0f, 0.5f)},
        {"RightFoot", "RightLowerLeg", Vector3(0.1f, 0.0f, 0.1f)},
        {"HEAD", "Root", Vector3(0.0f, 0.5f, 0.5f)}, // the same name again: the first one counts
    };
    return bones;
}

inline int HumanoidBoneIndex(const char* name)
{
    const std::vector<HumanoidBone>& bones = HumanoidBones();
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (String(bones[i].mName) == String(name))
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The bone names as the resource's attributes give them, by body part: written in lower case.
inline const char* const kHumanoidPartBones[kRagdollPartCount] = {
    "upperbody",    "lowerbody",     "head",          "leftupperleg",  "leftlowerleg",
    "leftfoot",     "rightupperleg", "rightlowerleg", "rightfoot",     "leftupperarm",
    "leftlowerarm", "lefthand",      "rightupperarm", "rightlowerarm", "righthand",
};

inline Skeleton* MakeHumanoidSkeleton()
{
    Skeleton* skeleton = new Skeleton();
    for (const HumanoidBone& spec : HumanoidBones())
    {
        StaticBone bone;
        bone.mName = spec.mName;
        bone.mParentName = spec.mParent;
        bone.mFlags = kBoneRotTrans;
        skeleton->GetBones().Add(bone);
    }
    skeleton->BuildBoneTables();
    return skeleton;
}

inline Matrix4x4 TranslationMatrix(const Vector3& at)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetTranslation(at);
    return m;
}

// A resource with the humanoid's skeleton, bind pose and bone names, not yet built.
inline Held<RagdollResource> MakeHumanoidResource()
{
    Held<RagdollResource> resource(new RagdollResource());
    Held<Skeleton> skeleton(MakeHumanoidSkeleton());
    Skeleton* held = skeleton.Get();
    resource->SetSkeleton(held, kAttributeReasonDefault);
    for (const HumanoidBone& bone : HumanoidBones())
    {
        resource->GetPoseMatrices().Add(TranslationMatrix(bone.mPosition));
    }
    for (int part = 0; part < kRagdollPartCount; ++part)
    {
        resource->SetBoneName(part, kHumanoidPartBones[part]);
    }
    return resource;
}

inline Held<RagdollResource> MakeBuiltHumanoidResource()
{
    Held<RagdollResource> resource = MakeHumanoidResource();
    EXPECT_TRUE(resource->Build());
    return resource;
}

// A collision world, current while the fixture lives, with a floor whose top is at the height given (a box 20 x 20
// x 1 in the default group). The current world is put back when it goes.
class FloorWorld
{
public:
    explicit FloorWorld(float top = 0.0f) : mSaved(gGlobalContext.mCollisionInterface)
    {
        Held<CollisionResourceBox> box(new CollisionResourceBox());
        box->SetLocalBounds(Box(Vector3(-10.0f, -10.0f, -1.0f), Vector3(10.0f, 10.0f, 0.0f)));
        AddBox(box.Get(), TranslationMatrix(Vector3(0.0f, 0.0f, top)));
        gGlobalContext.mCollisionInterface = mWorld.Get();
    }
    void AddBox(CollisionResource* shape, const Matrix4x4& placement)
    {
        Held<CollisionInstance> instance(new CollisionInstance());
        instance->SetResource(shape, kAttributeReasonDefault);
        instance->SetLocalTransform(placement);
        instance->SetChanged();
        mWorld->Add(instance.Get());
        mWorld->Rebuild();
    }
    ~FloorWorld()
    {
        while (mWorld->GetObjectCount() > 0)
        {
            mWorld->Remove(mWorld->GetObject(0));
        }
        gGlobalContext.mCollisionInterface = mSaved;
    }
    FloorWorld(const FloorWorld&) = delete;
    FloorWorld& operator=(const FloorWorld&) = delete;
    CollisionWorld* Get() const { return mWorld.Get(); }

private:
    CollisionInterface* mSaved;
    Held<CollisionWorld> mWorld{new CollisionWorld()};
};
