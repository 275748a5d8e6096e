/*
 * Stores weight tracks as signed bytes and turns them back into floats on playback. An instance
 * passes its current time to the resource, which asks each channel for its value and fills one
 * weight per list position. The text conversion at the top loads and saves the keys.
 */
#include "mesh/skinned/BlendShapeAnimation.h"

#include "base/containers/TextUtilities.h"
#include "core/object/CountedLists.h"

#include <algorithm>
#include <cmath>

namespace
{

// Keys are signed bytes: -128 stands for the channel's minimum, 127 for its maximum.
constexpr int kKeyOffset = 128;
// 256 key values have 255 steps between them.
constexpr float kKeySteps = 255.0f;

} // namespace

bool CompressedKeysAttributeTraits::Parse(const String& text, Array<int8_t>& value)
{
    Array<int8_t> keys;
    bool ok = true;
    ForEachNonEmptyLine(text,
                        [&](const String& line)
                        {
                            int number = 0;
                            // The callback cannot stop the iteration, so after the first bad line
                            // this test skips the remaining ones.
                            if (!ok || !ParseInt(line, number))
                            {
                                ok = false;
                                return;
                            }
                            // The cast wraps numbers outside -128..127: 200 is stored as -56.
                            keys.Add(static_cast<int8_t>(number));
                        });
    if (!ok)
    {
        return false;
    }
    value = keys;
    return true;
}

bool CompressedKeysAttributeTraits::Print(const Array<int8_t>& value, String& text)
{
    text.Clear();
    for (int8_t key : value)
    {
        text.AppendFormat("%d\n", int(key));
    }
    return true;
}

DROVMARK_DEFINE_CLASS(BlendShapeAnimator, BaseResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_INT_ATTRIBUTE("Channel Number", mChannelNumber, 0);
    DROVMARK_ATTRIBUTE(CompressedKeysAttribute, "Compressed Keys", DROVMARK_MEMBER(mKeys), Array<int8_t>());
    DROVMARK_FLOAT_ATTRIBUTE("Minimum key value", mMinimum, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Maximum key value", mMaximum, 0.0f);
}

BlendShapeAnimator::~BlendShapeAnimator() = default;

uint32_t BlendShapeAnimator::GetMemorySize()
{
    // A key takes one byte, so the capacity is already a byte count.
    return uint32_t(sizeof(*this) + size_t(mKeys.GetCapacity()));
}

float BlendShapeAnimator::GetValue(float t) const
{
    const int n = mKeys.GetCount();
    if (n == 0)
    {
        return 0.0f;
    }
    // Times before the track hold its first key (truncation toward zero would otherwise blend the first two keys
    // just before 0), and far-off times are kept in range of the conversion to an index.
    const float f = std::fmin(std::fmax(t * kKeysPerSecond, 0.0f), float(n));
    // At the upper limit f equals n and both indices clamp to the last key. With 3 keys, t = 0.1
    // gives f = 2.4, and both indices are 2.
    const int i = int(f);
    const int i0 = std::min(i, n - 1);
    const int i1 = std::min(i + 1, n - 1);
    // An empty range gives a zero step, so every key is the minimum.
    const float range = mMaximum - mMinimum;
    // For a range of 0 to 1 the step is 1/255, so key -128 gives 0, key 0 about 0.502 and key 127
    // gives 1.
    const float step = range != 0.0f ? 1.0f / (kKeySteps / range) : 0.0f;
    const float a = float(mKeys[i0] + kKeyOffset) * step + mMinimum;
    const float b = float(mKeys[i1] + kKeyOffset) * step + mMinimum;
    // The fraction of f is the blend weight: t = 0.0625 gives f = 1.5, halfway between keys 1 and
    // 2.
    return a + (b - a) * (f - std::floor(f));
}

DROVMARK_DEFINE_CLASS(BlendShapeAnimationResource, AnimationResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("Duration", mDuration, 1.0f);
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Channels", BlendShapeAnimator, DROVMARK_MEMBER(mChannels));
}

BlendShapeAnimationResource::~BlendShapeAnimationResource()
{
    ReleaseAll(mChannels);
}

uint32_t BlendShapeAnimationResource::GetMemorySize()
{
    // Counts the pointer list but not the channels it points to.
    return uint32_t(sizeof(*this) + size_t(mChannels.GetCapacity()) * sizeof(BlendShapeAnimator*));
}

AnimationInstance* BlendShapeAnimationResource::CreateInstance(const AnimationStateContext*)
{
    return new BlendShapeAnimationInstance(this);
}

void BlendShapeAnimationResource::AddChannel(BlendShapeAnimator* channel)
{
    AddCounted(mChannels, channel);
}

void BlendShapeAnimationResource::Evaluate(float* weights, float t) const
{
    for (int i = 0; i < mChannels.GetCount(); ++i)
    {
        // A null channel still writes its slot, so later weights keep their positions. The slot is
        // the list index, not the channel number.
        weights[i] = mChannels[i] != nullptr ? mChannels[i]->GetValue(t) : 0.0f;
    }
}

DROVMARK_DEFINE_TYPE_RECORD(BlendShapeAnimationInstance, false)
{
    DROVMARK_TYPE_RECORD_BASE(AnimationInstance);
}

BlendShapeAnimationInstance::BlendShapeAnimationInstance(BlendShapeAnimationResource* resource)
    : AnimationInstance(resource)
{
    // Dereferences the resource, so it must not be null.
    SetLoopMode(resource->GetLoopMode());
}

void BlendShapeAnimationInstance::EvaluateWeights(float* weights) const
{
    // The constructor accepts only this resource type, which the downcast relies on.
    static_cast<const BlendShapeAnimationResource*>(mResource.Get())->Evaluate(weights, mTime);
}
