#pragma once

#include "anim/ragdoll/RagdollPart.h"
#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class CollisionFilter;
class MsgInit;
class RagdollInstance;
class Skeleton;

// A distance kept between two particles.
struct RagdollStick
{
    int32_t mFirst = 0;
    int32_t mSecond = 0;
    float mRestLength = 0.0f;
};

// A collision sphere carried by a particle.
struct RagdollSphere
{
    float mRadius = 0.0f;
    int32_t mParticle = 0;
};

// The fifteen body parts of the humanoid ragdoll, by state index; the bones they follow are named in this order too.
enum RagdollBodyPart : int
{
    kRagdollUpperBody = 0,
    kRagdollLowerBody,
    kRagdollHead,
    kRagdollLeftUpperLeg,
    kRagdollLeftLowerLeg,
    kRagdollLeftFoot,
    kRagdollRightUpperLeg,
    kRagdollRightLowerLeg,
    kRagdollRightFoot,
    kRagdollLeftUpperArm,
    kRagdollLeftLowerArm,
    kRagdollLeftHand,
    kRagdollRightUpperArm,
    kRagdollRightLowerArm,
    kRagdollRightHand,
    kRagdollPartCount,
};

// The ragdoll of one humanoid skeleton. From its data (the skeleton, one bind-pose matrix per bone and the names of
// the fifteen bones that drive it) it builds on MsgInit, once, what all its ragdolls share: the tree of body parts
// with their joint frames and limits, the template part states, 19 particles with their rest positions, 18 sticks,
// 15 collision spheres and the binding of every skeleton bone to a body part. It also runs the ragdolls' simulation
// steps (RagdollInstance holds the per-ragdoll state); nothing of the resource changes during a step.
//
// Data that cannot make a ragdoll (no skeleton or one without bones, a bone name the skeleton lacks, fewer pose
// matrices than bones, a pose matrix with a non-finite entry or without an inverse) is refused with a report: the
// resource stays unbuilt and its ragdolls do not step. Main thread only.
class RagdollResource : public Resource
{
    DROVMARK_DECLARE_CLASS(RagdollResource)

public:
    static constexpr int kParticleCount = 19;
    static constexpr int kStickCount = 18;
    static constexpr int kSphereCount = 15;

    RagdollResource();
    ~RagdollResource() override;

    uint32_t GetMemorySize() override;
    // Clear, then Build.
    void OnInit(MsgInit& message);
    // Gives the parts and every shared array back (the bindings stay until the next build resizes them).
    void Clear();
    // Builds everything from the attributes; false, reported and left cleared, for data that cannot make a ragdoll.
    [[nodiscard]] bool Build();
    bool IsBuilt() const { return mRoot != nullptr; }

    // Appends a particle carried by the part at the local position; answers its index.
    int AddParticle(RagdollPart* part, const Vector3& localPosition);
    // A negative length means the rest distance between the two particles.
    void AddStick(int first, int second, float length);
    void AddSphere(int particle, float radius);

    // One simulation step of the instance: integration, sticks, the part snap, collision with the current collision
    // world through the filter, the rest test, then the bone matrices (bones resized to the skeleton's bone count).
    // False, reported and nothing changed, for an unbuilt resource, an instance not filled for this resource, or
    // non-finite particle positions or transform.
    [[nodiscard]] bool Step(RagdollInstance& instance, const CollisionFilter& filter, Matrix4x4& root,
                            Array<Matrix4x4>& bones) const;
    // The stages of a step.
    void RelaxSticks(RagdollInstance& instance) const;
    void UpdateParts(RagdollInstance& instance) const;
    void Collide(RagdollInstance& instance, const CollisionFilter& filter) const;
    void WritePose(const RagdollInstance& instance, Matrix4x4& root, Array<Matrix4x4>& bones) const;

    RagdollRootPart* GetRoot() const { return mRoot.Get(); }
    // The part with the state index (its place in RagdollBodyPart); null before the build.
    RagdollPart* GetPart(int stateIndex) const;
    const Array<RagdollPartState>& GetTemplateStates() const { return mTemplateStates; }
    const Array<Vector3>& GetRestPositions() const { return mRestPositions; }
    const Array<RagdollStick>& GetSticks() const { return mSticks; }
    const Array<RagdollSphere>& GetSpheres() const { return mSpheres; }
    float GetLargestRadius() const { return mLargestRadius; }
    const Array<RagdollBoneBinding>& GetBindings() const { return mBindings; }

    Skeleton* GetSkeleton() const { return mSkeleton.Get(); }
    void SetSkeleton(Skeleton* const& skeleton, int reason);
    Array<Matrix4x4>& GetPoseMatrices() { return mPoseMatrices; }
    // The name of the bone that the part follows.
    void SetBoneName(int part, const String& name);

private:
    // Every bone index of the fifteen parts, or false (reported) when a name is missing.
    bool FindBones(int bones[kRagdollPartCount]) const;
    bool CheckPoseMatrices() const;
    void BuildParts(const int bones[kRagdollPartCount]);
    void BuildParticles();
    void BindBones();
    void ResizeBindings(int count);
    void ReleaseBindings();
    bool CheckInstance(const RagdollInstance& instance) const;

    Counted<RagdollRootPart> mRoot;
    Array<RagdollPartState> mTemplateStates;
    Array<Vector3> mRestPositions;
    Array<RagdollStick> mSticks;
    Array<RagdollSphere> mSpheres;
    float mLargestRadius = 0.0f;
    Array<RagdollBoneBinding> mBindings;
    // The parts by state index, for the build; the tree holds the references.
    RagdollPart* mParts[kRagdollPartCount] = {};

    Counted<Skeleton> mSkeleton;
    Array<Matrix4x4> mPoseMatrices;
    String mUpperBodyBone;
    String mHeadBone;
    String mLeftUpperArmBone;
    String mLeftLowerArmBone;
    String mLeftHandBone;
    String mRightUpperArmBone;
    String mRightLowerArmBone;
    String mRightHandBone;
    String mLowerBodyBone;
    String mLeftUpperLegBone;
    String mLeftLowerLegBone;
    String mLeftFootBone;
    String mRightUpperLegBone;
    String mRightLowerLegBone;
    String mRightFootBone;

    // The name member of each part, by state index.
    static String RagdollResource::*const kBoneNames[kRagdollPartCount];
};
