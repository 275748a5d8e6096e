/*
 * Evaluates a light pulse at a given time. Radius and intensity share one helper, which turns the
 * time into a fraction and the fraction into a place within a range. Duration and looping play no
 * part in it, so the caller must wrap or end the time itself.
 */
#include "effects/game/LightResource.h"

#include "core/object/AttributeTypes.h"
#include "effects/game/FunctionResource.h"

#include <algorithm>

namespace
{

// The curve's value (or the time itself without a curve), clamped to [0, 1], placed within the range.
float AlongRange(const FunctionResource* function, const FloatRange& range, float t)
{
    // Without a curve, a range of 2 to 6 gives 3 at t = 0.25 and stays at 6 from t = 1 on.
    const float x = std::clamp(function != nullptr ? function->Evaluate(t) : t, 0.0f, 1.0f);
    // A minimum above the maximum is not rejected: the value then falls as the fraction rises.
    return range.mMinimum + (range.mMaximum - range.mMinimum) * x;
}

} // namespace

DROVMARK_DEFINE_CLASS(LightResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("Duration", mDuration, 1.0f);
    DROVMARK_BOOL_ATTRIBUTE("Looping", mLooping, false);
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mColour), Colour(0xFFFFFFFFu));
    DROVMARK_ATTRIBUTE(FloatRangeAttribute, "Light Intensity", DROVMARK_MEMBER(mLightIntensity), FloatRange(0, 0));
    DROVMARK_ATTRIBUTE(FloatRangeAttribute, "Light Range", DROVMARK_MEMBER(mLightRange), FloatRange(0, 0));
    DROVMARK_FLOAT_ATTRIBUTE("Visible Threshold", mVisibleThreshold, 0.5f);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Range function", FunctionResource, DROVMARK_MEMBER(mRangeFunction));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Intensity function", FunctionResource, DROVMARK_MEMBER(mIntensityFunction));
}

LightResource::~LightResource() = default;

uint32_t LightResource::GetMemorySize()
{
    return uint32_t(sizeof(*this));
}

float LightResource::GetRange(float t) const
{
    return AlongRange(mRangeFunction.Get(), mLightRange, t);
}

float LightResource::GetIntensity(float t) const
{
    return AlongRange(mIntensityFunction.Get(), mLightIntensity, t);
}
