/*
 * Does the field-by-field arithmetic behind preset blending and smoothing, on colours held as
 * floats from 0 to 1. ForEachField is the shared core: assignment, Lerp, Scale, Add, Subtract and
 * SmoothTowards pass it an operation per pair of values. It leaves out the texture, which each of
 * them has to treat separately.
 */
#include "effects/post/PostProcessValues.h"

#include "base/image/Colour.h"
#include "effects/post/PostProcessPreset.h"

#include <algorithm>

namespace
{

PostProcessColour ToFloats(const Colour& colour)
{
    // A midtone byte of 128 becomes about 0.502, not exactly 0.5.
    return {colour.GetRed() / 255.0f, colour.GetGreen() / 255.0f, colour.GetBlue() / 255.0f,
            colour.GetAlpha() / 255.0f};
}

// Applies `op` to every value field of the three sets (the colours per component), writing into `out`.
template <typename Op>
void ForEachField(PostProcessValues& out, const PostProcessValues& a, const PostProcessValues& b, Op op)
{
    // Each field is read before it is written, so `out` may be the same object as `a` or `b`, as
    // assignment and SmoothTowards require. A value field missing from this list would be skipped
    // by all the arithmetic and by assignment.
    out.mContrast = op(a.mContrast, b.mContrast);
    out.mBrightness = op(a.mBrightness, b.mBrightness);
    out.mMixFactor = op(a.mMixFactor, b.mMixFactor);
    PostProcessColour PostProcessValues::*const colours[] = {
        &PostProcessValues::mShadowColour, &PostProcessValues::mMidtoneColour, &PostProcessValues::mHighlightColour};
    for (PostProcessColour PostProcessValues::*colour : colours)
    {
        (out.*colour).mRed = op((a.*colour).mRed, (b.*colour).mRed);
        (out.*colour).mGreen = op((a.*colour).mGreen, (b.*colour).mGreen);
        (out.*colour).mBlue = op((a.*colour).mBlue, (b.*colour).mBlue);
        (out.*colour).mAlpha = op((a.*colour).mAlpha, (b.*colour).mAlpha);
    }
    out.mMotionBlur = op(a.mMotionBlur, b.mMotionBlur);
    out.mNoise = op(a.mNoise, b.mNoise);
    out.mGrainSize = op(a.mGrainSize, b.mGrainSize);
}

} // namespace

float Approach(float a, float b, float step)
{
    // Lands exactly on b once it is within reach: from 0.2 towards 0.5, a step of 0.1 gives 0.3.
    // The step must not be negative, as std::clamp needs its lower bound at or below its upper
    // one.
    return a + std::clamp(b - a, -step, step);
}

// Copies the value fields and keeps this object's own mTexture, so a caller that wants the other
// texture assigns it separately.
PostProcessValues& PostProcessValues::operator=(const PostProcessValues& other)
{
    ForEachField(*this, other, other, [](float x, float) { return x; });
    return *this;
}

PostProcessValues PostProcessValues::Defaults()
{
    PostProcessValues values;
    values.mContrast = 2.55f;
    values.mBrightness = 1.44f;
    values.mMixFactor = 0.25f;
    values.mShadowColour = {0.0f, 0.0f, 0.0f, 1.0f};
    // Converted from bytes so that it equals what FromPreset yields for an untouched preset.
    values.mMidtoneColour = ToFloats(Colour(128, 128, 128, 255));
    values.mHighlightColour = {1.0f, 1.0f, 1.0f, 1.0f};
    values.mMotionBlur = 0.2f;
    values.mNoise = 0.15f;
    values.mGrainSize = 1.0f;
    return values;
}

// The preset's texture is not carried over; PostProcessState reads it from the preset itself.
PostProcessValues PostProcessValues::FromPreset(const PostProcessPreset& preset)
{
    PostProcessValues values;
    values.mContrast = preset.mContrast;
    values.mBrightness = preset.mBrightness;
    values.mMixFactor = preset.mMixFactor;
    values.mShadowColour = ToFloats(preset.mShadowColour);
    values.mMidtoneColour = ToFloats(preset.mMidtoneColour);
    values.mHighlightColour = ToFloats(preset.mHighlightColour);
    values.mMotionBlur = preset.mMotionBlur;
    values.mNoise = preset.mNoise;
    values.mGrainSize = preset.mGrainSize;
    return values;
}

PostProcessValues PostProcessValues::Lerp(const PostProcessValues& a, const PostProcessValues& b, float t)
{
    PostProcessValues out;
    // The factor is not clamped, so a t outside 0 to 1 extrapolates. Between 2 and 4, a t of 0.25
    // gives 2.5.
    ForEachField(out, a, b, [t](float x, float y) { return x + (y - x) * t; });
    out.mTexture = a.mTexture;
    return out;
}

PostProcessValues PostProcessValues::Scale(float factor) const
{
    PostProcessValues out;
    ForEachField(out, *this, *this, [factor](float x, float) { return x * factor; });
    out.mTexture = mTexture;
    return out;
}

PostProcessValues PostProcessValues::Add(const PostProcessValues& other) const
{
    PostProcessValues out;
    ForEachField(out, *this, other, [](float x, float y) { return x + y; });
    out.mTexture = mTexture;
    return out;
}

PostProcessValues PostProcessValues::Subtract(const PostProcessValues& other) const
{
    PostProcessValues out;
    // Differences may be negative, colours included; scaled by the inverse of a duration, they
    // serve as a blend rate.
    ForEachField(out, *this, other, [](float x, float y) { return x - y; });
    out.mTexture = mTexture;
    return out;
}

void PostProcessValues::SmoothTowards(const PostProcessValues& target, float maximumStep)
{
    // These three are worked out first because the averaging below overwrites them. They move by
    // at most maximumStep: a blur going from 0.2 to 0.8 in steps of 0.02 takes 30 calls.
    const float blur = Approach(mMotionBlur, target.mMotionBlur, maximumStep);
    const float noise = Approach(mNoise, target.mNoise, maximumStep);
    const float grain = Approach(mGrainSize, target.mGrainSize, maximumStep);
    // The other fields halve their distance on every call, whatever the step: from 1 towards 2
    // they go to 1.5, then 1.75.
    ForEachField(*this, *this, target, [](float x, float y) { return (x + y) * 0.5f; });
    mMotionBlur = blur;
    mNoise = noise;
    mGrainSize = grain;
}
