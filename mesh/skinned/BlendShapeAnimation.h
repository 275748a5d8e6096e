#pragma once

#include "anim/statemachine/AnimationInstance.h"
#include "anim/statemachine/AnimationResource.h"
#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

// Blend-shape channel tracks: one 8-bit key per 1/24 second per channel, mapped linearly from -128..127 onto the
// channel's minimum..maximum and interpolated between neighbouring keys; times before the first key hold the first,
// times past the last hold the last. A BlendShapeAnimationResource gathers the channels and yields one weight per
// channel at a time; its instances play it like any other animation. Main thread only.

// The "Compressed Keys" value: one decimal integer per line in text, one signed byte each.
struct CompressedKeysAttributeTraits
{
    using ValueType = Array<int8_t>;
    static constexpr uint32_t kTypeCode = MakeTypeCode("CKEY");
    static constexpr uint32_t kBinaryForm = kBinaryFormText;
    // Empty lines are skipped; every other line goes through the integer text converter and keeps its low byte. The
    // value is only replaced when every line converts.
    [[nodiscard]] static bool Parse(const String& text, Array<int8_t>& value);
    static bool Print(const Array<int8_t>& value, String& text);
};
using CompressedKeysAttribute = TypedAttribute<CompressedKeysAttributeTraits>;

class BlendShapeAnimator : public BaseResource
{
    DROVMARK_DECLARE_CLASS(BlendShapeAnimator)

public:
    static constexpr uint32_t kClassFlags = 0x1002;
    static constexpr float kKeysPerSecond = 24.0f;

    BlendShapeAnimator() = default;
    ~BlendShapeAnimator() override;

    uint32_t GetMemorySize() override;
    // The channel's weight at t seconds; 0 without keys.
    float GetValue(float t) const;

    int32_t GetChannelNumber() const { return mChannelNumber; }
    Array<int8_t>& GetKeys() { return mKeys; }
    void SetRange(float minimum, float maximum)
    {
        mMinimum = minimum;
        mMaximum = maximum;
    }

private:
    int32_t mChannelNumber = 0;
    Array<int8_t> mKeys;
    float mMinimum = 0.0f;
    float mMaximum = 0.0f;
};

class BlendShapeAnimationResource : public AnimationResource
{
    DROVMARK_DECLARE_CLASS(BlendShapeAnimationResource)

public:
    static constexpr uint32_t kClassFlags = 0x1000;

    BlendShapeAnimationResource() = default;
    // Gives back the channels.
    ~BlendShapeAnimationResource() override;

    uint32_t GetMemorySize() override;
    float GetLength() const override { return mDuration; }
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;

    // One weight per channel, in channel order; weights must hold GetChannelCount() floats. A missing channel
    // weighs 0.
    void Evaluate(float* weights, float t) const;
    int GetChannelCount() const { return mChannels.GetCount(); }
    // Takes a reference on the channel.
    void AddChannel(BlendShapeAnimator* channel);
    void SetDuration(float duration) { mDuration = duration; }

private:
    float mDuration = 1.0f;
    // Bare pointers that hold counted references: a reference-list attribute writes the list by offset and takes the
    // references, so the resource counts them through CountedLists.h.
    Array<BlendShapeAnimator*> mChannels;
};

// Plays a BlendShapeAnimationResource in the resource's loop mode.
class BlendShapeAnimationInstance : public AnimationInstance
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(BlendShapeAnimationInstance)

public:
    explicit BlendShapeAnimationInstance(BlendShapeAnimationResource* resource);

    // The resource's weights at the instance's current time.
    void EvaluateWeights(float* weights) const;
};
