#pragma once

#include "anim/skeletal/Pose.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/streaming/Resource.h"
#include "entity/face/BoneTransform.h"

#include <cstdint>

class BlendShapeAnimationInstance;
class BlendShapeAnimationResource;
class Skeleton;
class SkeletonAnimationInstance;
class SkeletonAnimationResource;
struct StreamingRequest;

// The mouth movement made for one line of speech: a skeletal animation of the face bones and a blend-shape animation
// of the face mesh, authored with the sound and named after it. Either may be missing; the other then plays alone.
//
// An instance plays it once. Its clock starts when the resource is set and runs in every state, so an animation whose
// data arrives late starts where the speech has got to: it waits (state 1) until the streaming manager has the
// resource (without a manager everything counts as there), then plays (state 2), writing the face bones' local
// transforms (animated within the face bone set only) and the channel values; once both animations have finished it
// lets the resource go and stands idle (state 0). Main thread only.
class LipSyncAnimationResource : public Resource
{
    DROVMARK_DECLARE_CLASS(LipSyncAnimationResource)

public:
    static constexpr uint32_t kClassFlags = 0;

    LipSyncAnimationResource();
    ~LipSyncAnimationResource() override;

    uint32_t GetMemorySize() override;
    // A LipSyncAnimationInstance of this animation, added to the database when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;

    Counted<SkeletonAnimationResource> mBoneAnimation;
    Counted<BlendShapeAnimationResource> mBlendShapeAnimation;
};

class LipSyncAnimationInstance : public CoreObject
{
    DROVMARK_DECLARE_CLASS(LipSyncAnimationInstance)

public:
    static constexpr uint32_t kClassFlags = 0;

    enum State : int32_t
    {
        kIdle = 0,
        kWaiting = 1,
        kPlaying = 2,
    };

    LipSyncAnimationInstance();
    ~LipSyncAnimationInstance() override;

    // Holds the resource (null to go idle): the clock back to 0, the pose reset, the bone animation dropped; waiting
    // for a resource, idle without.
    void SetResource(LipSyncAnimationResource* resource);
    void Bind(Skeleton* skeleton, int faceBoneSet, const Array<int>& bones);
    // Moves the clock; starts the animations once the resource is there, or writes their current values (bones
    // only with a bone animation, channels only with a blend-shape animation) and goes idle when both are done.
    void Update(Array<float>& channels, Array<BoneTransform>& bones, float dt);
    // Neither animation still plays (a missing one counts as finished).
    bool IsFinished() const;
    void RequestStreaming(StreamingRequest& request);
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    LipSyncAnimationResource* GetResource() const { return mResource.Get(); }
    int32_t GetState() const { return mState; }
    float GetTime() const { return mTime; }
    int GetFaceBoneSet() const { return mFaceBoneSet; }
    const Array<int>& GetBones() const { return mBones; }

private:
    // Creates and starts both animations at the current time.
    void Start();

    Counted<LipSyncAnimationResource> mResource;
    int32_t mFaceBoneSet = -1;
    Array<int> mBones;
    Counted<SkeletonAnimationInstance> mBoneAnimation;
    Pose mPose;
    Counted<BlendShapeAnimationInstance> mBlendShapeAnimation;
    int32_t mState = kIdle;
    float mTime = 0.0f;
};
