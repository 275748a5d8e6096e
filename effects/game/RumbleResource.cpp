/*
 * Computes the strengths of the two vibration motors from curves and fades them with distance.
 * AddMotors evaluates each curve that is set and adds the scaled result to the caller's sums, so
 * several rumbles can share one pair of totals. AddMotorsAt runs AddMotors on a fresh pair, fades
 * it through DistanceFade unless the rumble is Global, and then adds it to those totals. The text
 * converters serve the Location Type attribute.
 */
#include "effects/game/RumbleResource.h"

#include "core/object/AttributeTypes.h"
#include "effects/game/FunctionResource.h"

bool LocationTypeFromText(const String& text, int32_t& value)
{
    if (text.EqualsNoCase("Global"))
    {
        value = RumbleResource::kGlobal;
        return true;
    }
    if (text.EqualsNoCase("Local"))
    {
        value = RumbleResource::kLocal;
        return true;
    }
    return false;
}

bool LocationTypeToText(int32_t value, String& text)
{
    // Any value but 0 reads as Local, which agrees with AddMotorsAt fading everything that is not
    // kGlobal.
    text = String(value != 0 ? "Local" : "Global");
    return true;
}

float DistanceFade(float v, float d, float minimum, float maximum)
{
    if (d <= minimum)
    {
        return v;
    }
    if (d >= maximum)
    {
        return 0.0f;
    }
    // The two returns above leave only distances strictly between the ends, so the divisor is
    // never zero here. With ends 2 and 6, a distance of 3 gives v * 0.75.
    return v * (1.0f - (d - minimum) / (maximum - minimum));
}

DROVMARK_DEFINE_CLASS(RumbleResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("Duration", mDuration, 1.0f);
    DROVMARK_BOOL_ATTRIBUTE("Looping Mode", mLoopingMode, false);
    DROVMARK_ENUM_ATTRIBUTE("Location Type", DROVMARK_MEMBER_SETTER(mLocationType, SetLocationType), "LOCT", kGlobal,
                            LocationTypeFromText, LocationTypeToText);
    DROVMARK_FLOAT_ATTRIBUTE("Min Distance", mMinDistance, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Max Distance", mMaxDistance, 1.0f);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Big Motor Resource", FunctionResource, DROVMARK_MEMBER(mBigMotor));
    DROVMARK_FLOAT_ATTRIBUTE("Big Motor Multiplier", mBigMotorMultiplier, 1.0f);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Small Motor Resource", FunctionResource, DROVMARK_MEMBER(mSmallMotor));
    DROVMARK_FLOAT_ATTRIBUTE("Small Motor Multiplier", mSmallMotorMultiplier, 1.0f);
}

RumbleResource::~RumbleResource() = default;

uint32_t RumbleResource::GetMemorySize()
{
    return uint32_t(sizeof(*this));
}

void RumbleResource::AddMotors(float& big, float& small, float t) const
{
    if (mBigMotor)
    {
        big += mBigMotor->Evaluate(t) * mBigMotorMultiplier;
    }
    if (mSmallMotor)
    {
        small += mSmallMotor->Evaluate(t) * mSmallMotorMultiplier;
    }
}

void RumbleResource::AddMotorsAt(float& big, float& small, float t, float d) const
{
    // Starts from zero so that the fade touches this rumble's share only, not what other rumbles
    // have already added to big and small.
    float bigHere = 0.0f;
    float smallHere = 0.0f;
    AddMotors(bigHere, smallHere, t);
    if (mLocationType != kGlobal)
    {
        bigHere = DistanceFade(bigHere, d, mMinDistance, mMaxDistance);
        smallHere = DistanceFade(smallHere, d, mMinDistance, mMaxDistance);
    }
    big += bigHere;
    small += smallHere;
}
