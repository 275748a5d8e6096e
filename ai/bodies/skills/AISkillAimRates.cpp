/*
 * Turns a wanted heading and pitch into the aim inputs of the control state. ComputeAimRates
 * clamps the wanted angles to the weapon's ranges, measures the errors against where the weapon
 * points and picks the turning direction, then RatesForError scales the errors into fractions of
 * full speed. WriteAimInputs puts the result on the axes the body uses. TurnOnSpotTowards covers
 * headings that the weapon cannot reach by itself.
 */
#include "ai/bodies/skills/AISkillAimRates.h"

#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/game/AIBodyMountedZor.h"
#include "ai/bodies/game/AITurnOnSpot.h"
#include "ai/bodies/skills/AISkillClassTest.h"

#include <algorithm>
#include <cmath>

namespace AIAimRateMath
{

float ContextCap(int32_t context)
{
    switch (context)
    {
        case 1:
            return kRelaxedCap;
        case 2:
            return kCautiousCap;
        default:
            return 1.0f;
    }
}

bool IsHeadingLimited(const FloatRange& range)
{
    // Equal ends mean no limit, so a range of 0 to 0 leaves the heading free and does not pin it
    // to the body's.
    return range.mMinimum != range.mMaximum && (range.mMinimum > -AIAngles::kPi || range.mMaximum < AIAngles::kPi);
}

bool IsPitchLimited(const FloatRange& range)
{
    return range.mMinimum != range.mMaximum;
}

float ClampHeading(float heading, float bodyHeading, const FloatRange& range)
{
    if (!IsHeadingLimited(range))
    {
        return heading;
    }
    // The clamp works on the angle relative to the body, because the range turns with it. For body
    // heading 6.0, wanted heading 0.5 and a range of -0.5 to 0.5, the difference wraps to 0.783,
    // is cut to 0.5, and 6.5 comes back as about 0.217.
    const float relative = std::clamp(AIAngles::WrapDifference(heading - bodyHeading), range.mMinimum, range.mMaximum);
    return AIAngles::WrapHeading(relative + bodyHeading);
}

float ClampPitch(float pitch, const FloatRange& range)
{
    return IsPitchLimited(range) ? std::clamp(pitch, range.mMinimum, range.mMaximum) : pitch;
}

namespace
{

// Pushed away from zero to at least the minimum, a zero error counting as positive.
float AtLeast(float input, float minimum)
{
    return input < 0.0f ? std::min(-minimum, input) : std::max(minimum, input);
}

} // namespace

AIAimRates RatesForError(float headingError, float pitchError, float cap, const AIBodyWeaponFacet& weapons, float step)
{
    const float headingSpeed = weapons.GetMaxAimHeadingSpeed();
    const float pitchSpeed = weapons.GetMaxAimPitchSpeed();
    AIAimRates rates;
    // The negated comparisons also reject NaN, and the test keeps the divisions below away from
    // zero speeds and a zero step.
    if (!(headingSpeed > 0.0f) || !(pitchSpeed > 0.0f) || !std::isfinite(headingSpeed) || !std::isfinite(pitchSpeed) ||
        !(step > 0.0f))
    {
        return rates;
    }
    const float minimum = std::max(weapons.GetMinAimSpeed(), 0.0f) / headingSpeed;
    const float heading = AtLeast(headingError / kFullSpeedError, minimum);
    const float pitch = AtLeast(pitchError / kFullSpeedError, minimum);
    // This cap is applied last, so it overrides the minimum speed near the target. With speed 2,
    // step 0.05 and minimum input 0.2, an error of 0.01 is capped at 0.1, which moves exactly 0.01
    // in the step. An error of 0 gives a cap of 0 and so no input.
    const float headingCap = std::min(cap, std::fabs(headingError / step) / headingSpeed);
    const float pitchCap = std::min(cap, std::fabs(pitchError / step) / pitchSpeed);
    rates.mHeading = std::clamp(heading, -headingCap, headingCap);
    rates.mPitch = std::clamp(pitch, -pitchCap, pitchCap);
    return rates;
}

} // namespace AIAimRateMath

AIAimRates ComputeAimRates(const AIFrameTime& frameTime, const AIBodyGoalContainer& container, float heading,
                           float pitch)
{
    using namespace AIAimRateMath;
    const AIBodyInterface* body = container.GetBody();
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    if (weapons == nullptr)
    {
        return AIAimRates();
    }
    FloatRange headingRange;
    FloatRange pitchRange;
    weapons->GetAimRanges(headingRange, pitchRange);
    const bool headingLimited = IsHeadingLimited(headingRange);
    heading = ClampHeading(heading, body->GetHeading(), headingRange);
    pitch = ClampPitch(pitch, pitchRange);
    float headingError = AIAngles::WrapDifference(heading - weapons->GetAimHeading());
    const float reached = weapons->GetAimHeadingOffset() + headingError;
    if (headingLimited && (reached < headingRange.mMinimum || reached > headingRange.mMaximum))
    {
        // The short way crosses the sector the weapon cannot point into.
        const float sign = headingError > 0.0f ? 1.0f : (headingError < 0.0f ? -1.0f : 0.0f);
        // For a range of -2.5 to 2.5, an offset of 2.4 and a target at -2.4, the short error is
        // about 1.48 and would reach 3.88, outside the range. The error becomes about -4.8, which
        // arrives at -2.4 through the allowed side.
        headingError = -sign * (AIAngles::kTwoPi - std::fabs(headingError));
    }
    const float pitchError = AIAngles::WrapDifference(pitch - weapons->GetAbsoluteAimPitch());
    return RatesForError(headingError, pitchError, ContextCap(container.GetContext()), *weapons, frameTime.mStep);
}

AIBodyZor* GameBodyOf(const AIBodyGoalContainer& container)
{
    return RttiCast<AIBodyZor>(container.GetBody());
}

void WriteAimInputs(AIBodyZor& body, const AIAimRates& rates)
{
    ControlState& control = body.GetControlState();
    control.mAbsoluteAim = 0;
    control.mPitchInput = rates.mPitch;
    if (IsExactly<AIBodyEmplacedGun>(&body) && static_cast<const AIBodyEmplacedGun&>(body).AimsByTurning())
    {
        control.mTurn = rates.mHeading;
        control.mYawInput = 0.0f;
    }
    else
    {
        control.mYawInput = rates.mHeading;
    }
}

void TurnOnSpotTowards(AITurnOnSpot& turn, AIBodyZor& body, float heading)
{
    // A new turn is requested only for an unreachable heading, but the update below runs on each
    // call so that an earlier request keeps progressing.
    if (!AITurnOnSpot::IsHeadingAimable(body, heading))
    {
        turn.RequestTurn(body, heading);
    }
    turn.Update(body);
}
