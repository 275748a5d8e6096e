#pragma once

#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Vector.h"

#include <cstdint>

class CompositeSkeletonAnimationResource;
class DifferenceAnimationResource;
class DirectionalAnimationResource;
class PartialSkeletonAnimationResource;
class SequentialSkeletonAnimationResource;
class TimeMappedSkeletonAnimationResource;

// The playing states of the six blend kinds (SkeletonBlendResources.h). Each holds counted instances of its child
// animations, made with the same owner, and combines them: a partial layer weighted by a variable, an animation placed
// by a variable through a time table, the difference of two, a blend of the two direction animations around a
// variable's value, a base with switched layers, and a chain played in turn. They answer type queries as
// SkeletonAnimationInstance. Children advance by the step times the instance's speed; durations and times are the
// children's divided by the magnitude of the speed. A missing child is skipped. Main thread only.

// The part the partial and time-mapped kinds share: one child that follows the instance's loop mode and play state.
class SingleChildBlendInstance : public SkeletonAnimationInstance
{
public:
    using SkeletonAnimationInstance::SkeletonAnimationInstance;
    ~SingleChildBlendInstance() override;

    void SetLoopMode(int32_t mode) override;
    void Play() override;
    void Stop() override;
    Vector3 GetTotalDistance() const override;

    Counted<SkeletonAnimationInstance> mChild;
};

class PartialSkeletonAnimationInstance : public SingleChildBlendInstance
{
public:
    explicit PartialSkeletonAnimationInstance(PartialSkeletonAnimationResource* resource);

    float GetDuration() const override;
    float GetTime() const override;
    void AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion, float dt) override;
    // The child's bones, blended towards identity by 1 - the blend amount when a variable drives it.
    uint32_t Evaluate(Pose& pose, uint32_t exclusionMask) override;
    void UpdateControls(const AnimationStateContext* owner) override;
    void Restart(const AnimationStateContext* owner) override;
    void SetTime(float t) override;
    void SetTimeFraction(float fraction) override;

    int32_t mBlendVariable = -1;
    float mBlendAmount = 0.0f;
};

class TimeMappedSkeletonAnimationInstance : public SingleChildBlendInstance
{
public:
    static constexpr float kUnmappedFraction = 0.5f;

    explicit TimeMappedSkeletonAnimationInstance(TimeMappedSkeletonAnimationResource* resource);

    float GetDuration() const override;
    void AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion, float dt) override;
    uint32_t Evaluate(Pose& pose, uint32_t exclusionMask) override;
    void UpdateControls(const AnimationStateContext* owner) override;
    void Restart(const AnimationStateContext* owner) override;

    int32_t mMappingVariable = -1;
    float mMappedFraction = kUnmappedFraction;
};

class DifferenceAnimationInstance : public SkeletonAnimationInstance
{
public:
    explicit DifferenceAnimationInstance(DifferenceAnimationResource* resource);
    ~DifferenceAnimationInstance() override;

    float GetDuration() const override;
    float GetTime() const override;
    void AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion, float dt) override;
    // The first child's pose less the second's.
    uint32_t Evaluate(Pose& pose, uint32_t exclusionMask) override;
    void UpdateControls(const AnimationStateContext* owner) override;
    void Restart(const AnimationStateContext* owner) override;
    void SetTime(float t) override;
    void SetTimeFraction(float fraction) override;
    void SetLoopMode(int32_t mode) override;
    void Play() override;
    void Stop() override;
    Vector3 GetTotalDistance() const override;

    Counted<SkeletonAnimationInstance> mFirst;
    Counted<SkeletonAnimationInstance> mSecond;
};

class DirectionalAnimationInstance : public SkeletonAnimationInstance
{
public:
    // Fractions below this leave the next animation out.
    static constexpr float kMinFraction = 0.001f;

    explicit DirectionalAnimationInstance(DirectionalAnimationResource* resource);
    ~DirectionalAnimationInstance() override;

    float GetDuration() const override;
    float GetTime() const override;
    void AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion, float dt) override;
    uint32_t Evaluate(Pose& pose, uint32_t exclusionMask) override;
    void UpdateControls(const AnimationStateContext* owner) override;
    uint32_t GetChannelMask() const override;
    void Restart(const AnimationStateContext* owner) override;
    void SetTime(float t) override;
    void SetTimeFraction(float fraction) override;
    void SetLoopMode(int32_t mode) override;
    void Play() override;
    void Stop() override;
    Vector3 GetTotalDistance() const override;

    // Sets the variable and forgets the last direction, so that the next control update looks again.
    void SetDirectionVariable(int32_t index);

    Array<Counted<SkeletonAnimationInstance>> mChildren; // a slot per record, filled on first need
    int32_t mReferenceIndex = -1;
    int32_t mCurrent = -1;
    float mFraction = 0.0f;
    int32_t mDirectionVariable = -1;
    float mDirection = 0.0f;
    float mLastDirection;

private:
    const DirectionalAnimationResource& Resource() const;
    SkeletonAnimationInstance* Child(int index) const;
    // The next child while it plays a part: the current index below the last and a fraction.
    SkeletonAnimationInstance* NextInPlay() const;
    void EnsureChildren(const AnimationStateContext* owner, int index, float fraction);
    void Resegment(const AnimationStateContext* owner);
};

class CompositeSkeletonAnimationInstance : public SkeletonAnimationInstance
{
public:
    struct Entry
    {
        Counted<SkeletonAnimationInstance> mChild;
        int32_t mVariable = -1;
    };

    explicit CompositeSkeletonAnimationInstance(CompositeSkeletonAnimationResource* resource);
    ~CompositeSkeletonAnimationInstance() override;

    float GetDuration() const override;
    float GetTime() const override;
    void AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion, float dt) override;
    // The base, then each layer over it: an upper non-additive layer keeps the layers below off its bone sets.
    uint32_t Evaluate(Pose& pose, uint32_t exclusionMask) override;
    void UpdateControls(const AnimationStateContext* owner) override;
    void Restart(const AnimationStateContext* owner) override;
    void SetTime(float t) override;
    void SetTimeFraction(float fraction) override;
    void Play() override;
    void Stop() override;
    Vector3 GetTotalDistance() const override;

    // A new child for layer record index with the record's additive flag, speed and compensate-root flag.
    Counted<SkeletonAnimationInstance> MakeLayerChild(int index, const AnimationStateContext* owner) const;

    Array<Entry> mEntries;

private:
    const CompositeSkeletonAnimationResource& Resource() const;
    // The entry at the base index, or the first when that one has no child.
    SkeletonAnimationInstance* BaseChild() const;
};

class SequentialSkeletonAnimationInstance : public SkeletonAnimationInstance
{
public:
    explicit SequentialSkeletonAnimationInstance(SequentialSkeletonAnimationResource* resource);
    ~SequentialSkeletonAnimationInstance() override;

    float GetDuration() const override;
    void AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion, float dt) override;
    uint32_t Evaluate(Pose& pose, uint32_t exclusionMask) override;
    void UpdateControls(const AnimationStateContext* owner) override;
    void Restart(const AnimationStateContext* owner) override;
    void SetTime(float t) override;
    void Play() override;
    void Stop() override;
    Vector3 GetTotalDistance() const override;

    // The child that plays at time t: the sequence stops at the first looping child.
    int Segment(float t) const;

    Array<Counted<SkeletonAnimationInstance>> mChildren;
    int32_t mCurrent = 0;
};
