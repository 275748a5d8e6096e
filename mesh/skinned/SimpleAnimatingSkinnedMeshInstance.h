#pragma once

#include "anim/skeletal/CollisionSkinnedObject.h"
#include "base/containers/Counted.h"
#include "mesh/skinned/SkinnedMeshInstance.h"

#include <memory>

class AnimationInstance;
class BlendShapeAnimationInstance;
class BlendShapeAnimationResource;
class SkeletonAnimationInstance;
class SkeletonBaseAnimationResource;

// A skinned mesh that plays its own skeletal animation and blend-shape animation every update and takes part in
// collision as a skinned collision object (filed in the current collision world while it is in a database). Level
// objects that move by themselves derive from it, and scripts start animations on it. Its direct draws carry the
// blend-shape weights; records it queues carry none, so queued blend shapes draw their fallback. Main thread only.
class SimpleAnimatingSkinnedMeshInstance : public SkinnedMeshInstance, public CollisionSkinnedObject
{
    DROVMARK_DECLARE_CLASS(SimpleAnimatingSkinnedMeshInstance)

public:
    SimpleAnimatingSkinnedMeshInstance() = default;
    // Gives back the playing instances before the resources they play.
    ~SimpleAnimatingSkinnedMeshInstance() override;

    // Plays the animation from its start in place of the current one; null stops playing.
    void SetAnimation(SkeletonBaseAnimationResource* animation);
    // An animation is playing (neither stopped nor held at its end).
    bool IsAnimating() const;
    // The instance being played, held at its end or not; null after SetAnimation (null).
    SkeletonAnimationInstance* GetAnimationInstance() const { return mAnimation.Get(); }
    void SetDefaultAnimation(SkeletonBaseAnimationResource* const& animation, int reason);
    SkeletonBaseAnimationResource* GetDefaultAnimation() const { return mDefaultAnimation.Get(); }
    void SetShapeAnimation(BlendShapeAnimationResource* const& animation, int reason);
    BlendShapeAnimationResource* GetShapeAnimation() const { return mShapeAnimation.Get(); }
    // One weight per channel of the blend-shape animation, or null without one.
    const float* GetShapeWeights() const { return mShapeWeights.get(); }

    void Draw(RenderView* view) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;

    // The skinned collision object's view of the instance.
    Matrix4x4 GetWorldTransform() override;
    Matrix4x4 GetInverseWorldTransform() override;
    const Pose* GetPose() override { return &SkinnedMeshInstance::GetPose(); }
    const Skeleton* GetSkeleton() override { return SkinnedMeshInstance::GetPose().GetSkeleton(); }

    // The MsgInit handler: the skinned instance's, then the default animation and the blend-shape animation started.
    void OnInit(MsgInit& message);
    // The MsgUpdate handler: the pose from the animation, the weights from the blend-shape animation, the bone
    // matrices, then the collision bounds.
    void UpdateAnimation(MsgUpdate& message);

private:
    void DropShapeAnimation();

    Counted<SkeletonAnimationInstance> mAnimation;
    Counted<SkeletonBaseAnimationResource> mDefaultAnimation;
    Counted<BlendShapeAnimationInstance> mShapeInstance;
    std::unique_ptr<float[]> mShapeWeights;
    Counted<BlendShapeAnimationResource> mShapeAnimation;
    bool mInCollisionWorld = false;
};
