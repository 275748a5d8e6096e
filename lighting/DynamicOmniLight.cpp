/*
 * Describes a point light in two ways: as a record of position, range and scaled colour for a
 * frame's light list, and as light added to the six-sided ambient cube of a point. Neither path
 * asks CanLight, so that test is left to the caller. The range also sets the light's local box, so
 * changes to it must go through SetRange.
 */
#include "lighting/DynamicOmniLight.h"

#include "core/object/AttributeTypes.h"

#include <algorithm>
#include <cmath>

namespace
{

// Keeps the falloff and the direction finite at the light's own position.
constexpr float kFalloffEpsilon = 1.0e-8f;
constexpr float kChannelMaximum = 255.0f;

// Clamped while still a float, since converting a value outside 0 to 255 to a byte is undefined. A
// stored 200 plus 127.5 * 0.5 gives 200 + 63 = 263, which is kept as 255.
uint8_t AddToChannel(uint8_t stored, float weight, float channel)
{
    const float sum = static_cast<float>(stored) + std::trunc(weight * channel);
    return static_cast<uint8_t>(std::clamp(sum, 0.0f, kChannelMaximum));
}

} // namespace

DROVMARK_DEFINE_CLASS(DynamicOmniLight, LightingObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Color");
    DROVMARK_ATTRIBUTE(ColourAttribute, "Diffuse", DROVMARK_MEMBER(mDiffuse), Colour(0xFFFFFFFFu));
    DROVMARK_FLOAT_ATTRIBUTE("Intensity", mIntensity, 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Range", DROVMARK_MEMBER_SETTER(mRange, SetRangeAttribute),
                       DynamicOmniLight::kDefaultRange);
    DROVMARK_FLOAT_ATTRIBUTE("Ambient Intensity", mAmbientIntensity, DynamicOmniLight::kDefaultAmbientIntensity);
}

DynamicOmniLight::~DynamicOmniLight() = default;

void DynamicOmniLight::SetRange(float range)
{
    mRange = range;
    mLocalBox = Box(Vector3(-range, -range, -range), Vector3(range, range, range));
    // Must follow the new box, as it announces the changed bounds. The \"Range\" attribute takes
    // this path too, so a loaded range updates the box.
    BoundsChanged();
}

void DynamicOmniLight::SetRangeAttribute(const float& range, int)
{
    SetRange(range);
}

bool DynamicOmniLight::CanLight() const
{
    return IsVisible() && mRange >= kMinimumRange && mDiffuse.GetValue() != kOpaqueBlack;
}

HwLightRecord DynamicOmniLight::MakeFrameLightRecord(int32_t frameLightIndex)
{
    // Remembered so that the light knows its slot in the frame's list.
    mFrameLightIndex = frameLightIndex;
    HwLightRecord record;
    record.mColour[0] = mDiffuse.GetRed() / 255.0f * mIntensity;
    record.mColour[1] = mDiffuse.GetGreen() / 255.0f * mIntensity;
    record.mColour[2] = mDiffuse.GetBlue() / 255.0f * mIntensity;
    record.mColour[3] = mDiffuse.GetAlpha() / 255.0f * mIntensity;
    record.mPosition = GetWorldPosition();
    record.mRange = mRange;
    return record;
}

void DynamicOmniLight::AddToAmbientCube(const Vector3& point, LightingRecord& record)
{
    const float rangeSquared = mRange * mRange;
    const Vector3 towardsLight = GetWorldPosition() - point;
    const float distanceSquared = towardsLight.LengthSquared();
    // A point exactly at the range gets nothing, and a NaN distance is turned away here as well.
    if (!(distanceSquared < rangeSquared))
    {
        return;
    }
    const float scale = mIntensity / 255.0f;
    const float colour[4] = {mDiffuse.GetRed() * scale, mDiffuse.GetGreen() * scale, mDiffuse.GetBlue() * scale,
                             mDiffuse.GetAlpha() * scale};
    // Falls with the square of the distance: at 5 m of a 10 m range this is 0.25, so three
    // quarters of the colour remain.
    const float falloff = (distanceSquared + kFalloffEpsilon) / (rangeSquared + kFalloffEpsilon);
    float fall[4];
    for (int channel = 0; channel < 4; ++channel)
    {
        fall[channel] = colour[channel] - colour[channel] * falloff;
    }
    const Vector3 direction = towardsLight * (1.0f / std::sqrt(distanceSquared + kFalloffEpsilon));
    for (int side = 0; side < kAmbientCubeSides; ++side)
    {
        // Sides turned away from the light have a negative dot product and get the ambient
        // intensity instead. In the 5 m example, a side facing a full red light of intensity 1
        // gains 255 * 0.75, truncated to 191.
        const float w = std::max(Vector3::Dot(AmbientCubeAxes[side], direction), mAmbientIntensity) * 255.0f;
        // Starts from what the record already holds, so several lights add up in one cube.
        Colour stored(record.mAmbient[side]);
        stored.SetRed(AddToChannel(stored.GetRed(), w, fall[0]));
        stored.SetGreen(AddToChannel(stored.GetGreen(), w, fall[1]));
        stored.SetBlue(AddToChannel(stored.GetBlue(), w, fall[2]));
        stored.SetAlpha(AddToChannel(stored.GetAlpha(), w, fall[3]));
        record.mAmbient[side] = stored.GetValue();
    }
}
