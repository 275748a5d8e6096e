#pragma once

#include "anim/skeletal/SkeletonAnimationResource.h"
#include "base/math/Vector.h"

#include <cstdint>
#include <functional>

// A skeletal animation of a set length whose instances hold the root bone at one translation, whatever their time,
// on the bone sets of their channel mask. It counts the instances it made and can run a hook as they advance.
class FakeSkeletalAnimation : public SkeletonBaseAnimationResource
{
    DROVMARK_DECLARE_CLASS(FakeSkeletalAnimation)

public:
    float GetLength() const override { return mLength; }
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;

    float mLength = 1.0f;
    Vector3 mRoot;
    uint32_t mChannels = 0xffffffffu;
    bool mAdditive = false;
    int mCreated = 0;
    // Runs whenever one of its instances advances.
    std::function<void()> mOnAdvance;
};
