#pragma once

#include "anim/skeletal/SkeletonAnimationResource.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreStruct.h"

#include <cstdint>

class AnimationStateContext;
class ClassDescriptor;
class MsgPostLoad;
class SkeletonAnimationInstance;

// The six skeletal animation kinds that build an animation out of other skeletal animations rather than keys of their
// own: a partial layer weighted by an owner variable, an animation whose position follows a variable through a table,
// the difference of two animations, a row of animations chosen by a direction value, a base with layers switched on by
// variables, and a chain played in turn. Each resource stores its children and settings, tidies them after loading,
// reports its length for an owner and builds its instance kind (SkeletonBlendInstances.h). The owner's variables are
// found by name in its sorted variable names. A missing child animation counts as length 0 and gives no child
// instance. Main thread only.

// A new instance of the animation for the owner, held by the handle; null without an animation or when it does not
// make a skeletal instance.
Counted<SkeletonAnimationInstance> CreateChildInstance(SkeletonBaseAnimationResource* animation,
                                                       const AnimationStateContext* owner);
// The owner's index of the named variable; -1 without an owner or when it has none of that name.
int FindOwnerVariable(const AnimationStateContext* owner, const String& name);
// The owner's value of variable index; 0 without an owner or for index -1.
float GetOwnerVariable(const AnimationStateContext* owner, int index);

// The part every record that names a child animation starts with: the animation (counted) and its speed.
class BlendChildRecord : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(BlendChildRecord)

public:
    BlendChildRecord() = default;
    BlendChildRecord(const BlendChildRecord& other) = default;
    BlendChildRecord& operator=(const BlendChildRecord& other) = default;
    ~BlendChildRecord() override = default;

    void ReadBinary(CoreStreamReader& reader) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& list) override;

    SkeletonBaseAnimationResource* GetAnimation() const { return mAnimation.Get(); }
    // Holds the new animation (counted) and gives back the old one.
    void SetAnimation(SkeletonBaseAnimationResource* animation);
    // The animation's length for the owner at the record's speed; 0 without an animation or at speed 0.
    float GetScaledLength(const AnimationStateContext* owner) const;

    float mSpeed = 1.0f;

protected:
    void ReadAnimation(CoreStreamReader& reader);
    // The animation reference and the speed, as the file stores them.
    void ReadAnimationAndSpeed(CoreStreamReader& reader);
    bool SameChild(const BlendChildRecord& other) const
    {
        return mAnimation == other.mAnimation && mSpeed == other.mSpeed;
    }

private:
    // The object file's reference is written into the handle's pointer in place (ReadAnimation).
    Counted<SkeletonBaseAnimationResource> mAnimation;
};

class PartialSkeletonAnimationResource : public SkeletonBaseAnimationResource
{
    DROVMARK_DECLARE_CLASS(PartialSkeletonAnimationResource)

public:
    static constexpr uint32_t kClassFlags = 0x1012;

    uint32_t GetMemorySize() override { return sizeof(*this); }
    float GetLengthFor(const AnimationStateContext* owner) const override;
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;

    Counted<SkeletonBaseAnimationResource> mAnimation;
    int32_t mBoneSetFlags = -1;
    bool mAdditive = false;
    bool mCompensateRoot = true;
    float mSpeed = 1.0f;
    String mBlendAmountSource;
};

class TimeMappedSkeletonAnimationResource : public SkeletonBaseAnimationResource
{
    DROVMARK_DECLARE_CLASS(TimeMappedSkeletonAnimationResource)

public:
    static constexpr uint32_t kClassFlags = 0x1011;
    static constexpr float kDefaultDuration = 1.0f / 24.0f;
    // Keys closer than this to the key before them are dropped when the table is tidied.
    static constexpr float kMinKeySpacing = 0.001f;
    // The key of the second entry of a table made for an empty one.
    static constexpr float kDefaultLastKey = 100.0f;

    // A value of the mapping variable and the animation time it stands for.
    class TimeMappingInfo : public CoreStruct
    {
        DROVMARK_DECLARE_DERIVED_TYPE_RECORD(TimeMappingInfo)

    public:
        static constexpr uint32_t kFileWidth = 8;
        void ReadBinary(CoreStreamReader& reader) override;
        bool operator==(const TimeMappingInfo& other) const { return mKey == other.mKey && mTime == other.mTime; }

        float mKey = 0.0f;
        float mTime = 0.0f;
    };

    uint32_t GetMemorySize() override;
    float GetLengthFor(const AnimationStateContext* owner) const override;
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;

    // Sorts the table by key, clamps its times into the animation and drops keys too close to the one before; an
    // empty table becomes (0, 0), (100, length).
    void NormaliseTimeMapping();
    // The time the table gives for the value, clamped into the animation; 0 for an empty table.
    float MapToTime(float value) const;
    // Replaces the table and tidies it.
    void SetTimeMapping(const Array<TimeMappingInfo>& table, int reason);
    const Array<TimeMappingInfo>& GetTimeMapping() const { return mTimeMapping; }
    void OnPostLoad(MsgPostLoad& message);

    Counted<SkeletonBaseAnimationResource> mAnimation;
    Array<TimeMappingInfo> mTimeMapping;
    int32_t mBoneSetFlags = -1;
    bool mAdditive = false;
    String mTimeMappingSource;
    float mDuration = kDefaultDuration;
    bool mCompensateRoot = true;

private:
    float AnimationLength() const;
};

class DifferenceAnimationResource : public SkeletonBaseAnimationResource
{
    DROVMARK_DECLARE_CLASS(DifferenceAnimationResource)

public:
    static constexpr uint32_t kClassFlags = 0x1008;

    class AnimationInfo : public BlendChildRecord
    {
        DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AnimationInfo)

    public:
        static constexpr uint32_t kFileWidth = 8;
        bool operator==(const AnimationInfo& other) const { return SameChild(other); }
    };

    uint32_t GetMemorySize() override { return sizeof(*this); }
    float GetLengthFor(const AnimationStateContext* owner) const override;
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;

    AnimationInfo mAnimation1;
    AnimationInfo mAnimation2;
    bool mAdditive = false;
    bool mCompensateRoot = true;
};

class DirectionalAnimationResource : public SkeletonBaseAnimationResource
{
    DROVMARK_DECLARE_CLASS(DirectionalAnimationResource)

public:
    static constexpr uint32_t kClassFlags = 0x1010;
    // Fractions this close to a record snap onto it.
    static constexpr float kSnap = 0.001f;

    class AnimationInfo : public BlendChildRecord
    {
        DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AnimationInfo)

    public:
        static constexpr uint32_t kFileWidth = 16;
        void ReadBinary(CoreStreamReader& reader) override;
        bool operator==(const AnimationInfo& other) const
        {
            return SameChild(other) && mDirection == other.mDirection && mReference == other.mReference;
        }

        float mDirection = 0.0f;
        bool mReference = false;
    };

    uint32_t GetMemorySize() override;
    float GetLengthFor(const AnimationStateContext* owner) const override;
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;

    // The record at or below the value and the fraction of the way to the next one (index 0, fraction 0 for no
    // records); fractions within kSnap of a record snap onto it, and equal neighbouring directions give fraction 0.
    void FindSegment(float value, int& index, float& fraction) const;
    // A new, restarted instance of record index's animation; null without one.
    Counted<SkeletonAnimationInstance> CreateSegmentInstance(const AnimationStateContext* owner, int index) const;
    // Drops records without an animation; of several reference records only the last keeps the flag.
    void OnPostLoad(MsgPostLoad& message);

    Array<AnimationInfo> mAnimations;
    bool mSpeedSync = true;
    bool mCompensateRoot = true;
    String mDirectionalSource;
};

class CompositeSkeletonAnimationResource : public SkeletonBaseAnimationResource
{
    DROVMARK_DECLARE_CLASS(CompositeSkeletonAnimationResource)

public:
    static constexpr uint32_t kClassFlags = 0x1013;
    // The condition of a layer that is always on.
    static constexpr const char* kAlways = "Always";

    class AnimationInfo : public BlendChildRecord
    {
        DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AnimationInfo)

    public:
        static constexpr uint32_t kFileWidth = 20;
        void ReadBinary(CoreStreamReader& reader) override;
        bool operator==(const AnimationInfo& other) const;
        bool IsAlways() const { return mCondition == kAlways; }

        String mCondition = kAlways;
        bool mSync = false;
        bool mAdditive = false;
        bool mLoop = false;
        bool mCompensateRoot = true;
        int32_t mBoneSetFlags = -1;
    };

    ~CompositeSkeletonAnimationResource() override;
    uint32_t GetMemorySize() override;
    float GetLengthFor(const AnimationStateContext* owner) const override;
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;
    // Fills records without an animation from the list of the same length.
    void OnPostLoad(MsgPostLoad& message);

    Array<AnimationInfo> mAnimationInfo;
    int32_t mBaseAnimationIndex = 0;
    // Counted by the reference list attribute that writes it; the destructor gives the references back through
    // CountedLists.h.
    Array<SkeletonBaseAnimationResource*> mAnimations;
};

class SequentialSkeletonAnimationResource : public SkeletonBaseAnimationResource
{
    DROVMARK_DECLARE_CLASS(SequentialSkeletonAnimationResource)

public:
    static constexpr uint32_t kClassFlags = 0x1007;

    class AnimationInfo : public BlendChildRecord
    {
        DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AnimationInfo)

    public:
        static constexpr uint32_t kFileWidth = 12;
        void ReadBinary(CoreStreamReader& reader) override;
        bool operator==(const AnimationInfo& other) const { return SameChild(other) && mLoop == other.mLoop; }

        bool mLoop = false;
    };

    uint32_t GetMemorySize() override;
    float GetLengthFor(const AnimationStateContext* owner) const override;
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;
    // Drops records without an animation.
    void OnPostLoad(MsgPostLoad& message);

    Array<AnimationInfo> mAnimations;
    int32_t mBoneSetFlags = -1;
    bool mAdditive = false;
};

// The six classes, ended by null; RegisterAnim (anim/AnimLibrary.h) registers them.
extern ClassDescriptor* const kBlendAnimationClasses[];
