/*
 * Provides a skeletal animation whose instances write a set root translation and claim a chosen
 * set of channels, without any key data. The resource holds the settings, and the instances it
 * creates read them.
 */
#include "tests/anim/FakeSkeletalAnimation.h"

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"

DROVMARK_DEFINE_CLASS(FakeSkeletalAnimation, SkeletonBaseAnimationResource) {}

namespace
{
class FakeSkeletalInstance : public SkeletonAnimationInstance
{
public:
    explicit FakeSkeletalInstance(FakeSkeletalAnimation* animation) : SkeletonAnimationInstance(animation)
    {
        // Mask and additive flag are copied at creation, whereas the root position and the
        // callback are read from the resource at each use.
        mChannelMask = animation->mChannels;
        SetAdditive(animation->mAdditive);
    }

    void AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion, float dt) override
    {
        // The base advances first, so the callback sees the instance already moved on.
        SkeletonAnimationInstance::AdvanceWithRootMotion(owner, rootMotion, dt);
        auto* animation = static_cast<FakeSkeletalAnimation*>(GetResource());
        if (animation->mOnAdvance)
        {
            animation->mOnAdvance();
        }
    }

    uint32_t Evaluate(Pose& pose, uint32_t exclusionMask) override
    {
        // Mask 0b0111 with exclusion 0b0010 leaves 0b0101. Bit 0 survives, so the root is written.
        const uint32_t written = mChannelMask & ~exclusionMask;
        PoseRotTransRecord* root = pose.GetRootRecord();
        if (root != nullptr && (written & 1u) != 0)
        {
            root->mTranslation = static_cast<FakeSkeletalAnimation*>(GetResource())->mRoot;
        }
        return written;
    }
};
} // namespace

AnimationInstance* FakeSkeletalAnimation::CreateInstance(const AnimationStateContext*)
{
    ++mCreated;
    AnimationInstance* instance = new FakeSkeletalInstance(this);
    instance->SetLoopMode(mLoopMode);
    return instance;
}
