/*
 * Turns the firing sequence of the base class into control-state input for a game body. Each
 * update RunGun asks FireControl for the wanted angles and trigger, Aim writes the turning rates,
 * an optional AITurnOnSpot turns the feet, and Trigger writes the fire button. RunGun then decides
 * whether the skill goes on or resets. The plain and on-the-spot skills share this path and differ
 * in the turn record they pass. mTriggerHeld carries a burst from one update to the next, apart
 * from the shot phase in the base class.
 */
#include "ai/bodies/skills/AISkillUseGunZor.h"

#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyMountedZor.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/weapons/AIWeaponInterfaceZor.h"
#include "entity/actor/Actor.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(AISkillUseGunZor, AISkillUseGun) {}

DROVMARK_DEFINE_CLASS(AISkillUseGunOnSpotZor, AISkillUseGunZor) {}

namespace
{

using AIAngles::kPi;
using AIAngles::kTwoPi;

// At least the minimum rate in magnitude, keeping the sign (0 counts as positive).
float AtLeast(float rate, float minimum)
{
    return rate < 0.0f ? std::min(-minimum, rate) : std::max(minimum, rate);
}

// The largest rate that does not overshoot the error within one step, at most 1. A step or speed of 0 (data can make
// the speeds 0) leaves no rate for no error and full speed otherwise, rather than a number that is none.
float OvershootCap(float error, float step, float maxSpeed)
{
    const float denominator = step * maxSpeed;
    if (!(denominator > 0.0f))
    {
        return error == 0.0f ? 0.0f : 1.0f;
    }
    // With an error of 0.1, a step of 0.05 and a speed of 4, a full-speed step covers 0.2, so the
    // cap is 0.5.
    return std::min(1.0f, std::fabs(error) / denominator);
}

AIWeaponInterfaceZor* CurrentGameWeapon(const AIBodyInterface& body)
{
    const AIBodyWeaponFacet* weapons = body.GetWeaponFacet();
    // Gives null when the current weapon is not of the game's weapon class, so callers have one
    // test for both cases.
    return weapons != nullptr ? RttiCast<AIWeaponInterfaceZor>(weapons->GetCurrentWeapon()) : nullptr;
}

} // namespace

void AISkillUseGunZor::ComputeAimRates(const AIFrameTime& frameTime, const AIBodyInterface& body, float heading,
                                       float pitch, bool bodyAimed, float& headingRate, float& pitchRate)
{
    headingRate = 0.0f;
    pitchRate = 0.0f;
    const AIBodyWeaponFacet* weapons = body.GetWeaponFacet();
    if (weapons == nullptr)
    {
        return;
    }
    FloatRange headingRange;
    FloatRange pitchRange;
    weapons->GetAimRanges(headingRange, pitchRange);
    // Equal ends mean no limit, and so does a range that covers the whole circle; only a real
    // sector is clamped and checked for the long way round.
    const bool headingLimited =
        headingRange.mMinimum != headingRange.mMaximum && (headingRange.mMinimum > -kPi || headingRange.mMaximum < kPi);
    const bool pitchLimited = pitchRange.mMinimum != pitchRange.mMaximum;
    const float bodyHeading = body.GetHeading();
    if (headingLimited)
    {
        // The range is relative to the body, so the heading is clamped as an offset from it: with
        // the body at 0 and a range of -1 to 1, a wanted 2 becomes 1.
        const float relative =
            std::clamp(AIAngles::WrapDifference(heading - bodyHeading), headingRange.mMinimum, headingRange.mMaximum);
        heading = AIAngles::WrapHeading(relative + bodyHeading);
    }
    if (pitchLimited)
    {
        pitch = std::clamp(pitch, pitchRange.mMinimum, pitchRange.mMaximum);
    }
    float headingError = AIAngles::WrapDifference(heading - (bodyAimed ? bodyHeading : weapons->GetAimHeading()));
    // With a range of -2.5 to 2.5, an aim offset of 2.4 and a wanted -2.4, the short error is
    // about 1.48 and would reach 3.88. That lies outside, so the error becomes -4.8, back through
    // the front.
    const float reached = weapons->GetAimHeadingOffset() + headingError;
    if (headingLimited && (reached < headingRange.mMinimum || reached > headingRange.mMaximum))
    {
        // The short way crosses the sector the aim may not enter.
        headingError = -std::copysign(kTwoPi - std::fabs(headingError), headingError);
    }
    const float pitchError = AIAngles::WrapDifference(pitch - weapons->GetAbsoluteAimPitch());

    float maxHeadingSpeed = weapons->GetMaxAimHeadingSpeed();
    const AIBodyMoveFacet* move = body.GetMoveFacet();
    if (bodyAimed && move != nullptr)
    {
        maxHeadingSpeed = move->GetMaxTurnSpeed();
    }
    // The minimum is a speed while the rates are fractions, so it is divided by the maximum; a
    // maximum of 0 gives no minimum.
    const float minimum = maxHeadingSpeed > 0.0f ? weapons->GetMinAimSpeed() / maxHeadingSpeed : 0.0f;
    const float headingCap = OvershootCap(headingError, frameTime.mStep, maxHeadingSpeed);
    const float pitchCap = OvershootCap(pitchError, frameTime.mStep, weapons->GetMaxAimPitchSpeed());
    // The cap is applied after the minimum and wins over it. A zero error is first raised to the
    // minimum and then brought back to 0 by its cap, which keeps a settled aim still.
    headingRate = std::clamp(AtLeast(headingError / kFullSpeedError, minimum), -headingCap, headingCap);
    pitchRate = std::clamp(AtLeast(pitchError / kFullSpeedError, minimum), -pitchCap, pitchCap);
}

void AISkillUseGunZor::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    RunGun(frameTime, container, nullptr);
}

void AISkillUseGunZor::RunGun(const AIFrameTime& frameTime, AIBodyGoalContainer& container, AITurnOnSpot* turn)
{
    AIBodyZor* body = RttiCast<AIBodyZor>(mBody);
    if (body == nullptr)
    {
        // Only a game body has a control state to write.
        Reset();
        return;
    }
    body->GetControlState().mPosture = ControlState::kPostureCombat;
    bool done = false;
    bool wanted = false;
    float yaw = 0.0f;
    float pitch = 0.0f;
    const bool hasTarget = FireControl(container, frameTime, body->GetWeaponFacet(), done, wanted, yaw, pitch);
    const float heading = Aim(frameTime, *body, hasTarget, yaw, pitch);
    if (turn != nullptr)
    {
        // Without a target Aim returns the heading the aim already has, so this test then asks for
        // no new direction.
        if (!AITurnOnSpot::IsHeadingAimable(*body, heading))
        {
            turn->RequestTurn(*body, heading);
        }
        // Runs on each update, with or without a new request, so that a turn already begun can go
        // on.
        turn->Update(*body);
    }
    // Called without a target as well, because a burst already held still has to be continued and
    // its button written.
    Trigger(*body, hasTarget && wanted);

    const Actor* actor = body->GetActor();
    // A target that is merely out of aim range does not set done, so the skill keeps running and
    // aiming at it.
    if (!done && mGoal != nullptr && actor != nullptr && actor->IsFiringAllowed())
    {
        return;
    }
    if (mTriggerHeld)
    {
        // The weapon is told to end a burst that is still held, since leaving the skill does not
        // wait for it to run out.
        if (AIWeaponInterfaceZor* weapon = CurrentGameWeapon(*body))
        {
            (void)weapon->EndBurst();
        }
    }
    Reset();
}

float AISkillUseGunZor::Aim(const AIFrameTime& frameTime, AIBodyZor& body, bool hasTarget, float yaw, float pitch)
{
    const AIBodyWeaponFacet* weapons = body.GetWeaponFacet();
    if (!hasTarget || weapons == nullptr)
    {
        return weapons != nullptr ? weapons->GetAimHeading() : body.GetHeading();
    }
    const AIWeaponInterfaceZor* weapon = CurrentGameWeapon(body);
    const bool bodyAimed = weapon != nullptr && weapon->AimsByTurning();
    float headingRate = 0.0f;
    float pitchRate = 0.0f;
    ComputeAimRates(frameTime, body, yaw, pitch, bodyAimed, headingRate, pitchRate);
    ControlState& control = body.GetControlState();
    // The inputs written below are rates, not angles.
    control.mAbsoluteAim = 0;
    control.mPitchInput = pitchRate;
    const auto* gun = RttiCast<AIBodyEmplacedGun>(&body);
    if (bodyAimed)
    {
        control.mTurn = headingRate;
        // The aim swings back to the body's front while the body turns; capped from above only.
        const float speed = weapons->GetMaxAimHeadingSpeed();
        // An offset of -0.05 with a step of 0.05 and a speed of 4 gives 0.25, the rate that brings
        // the aim to the front in one step. The test avoids dividing by 0.
        const float back =
            frameTime.mStep * speed > 0.0f ? -weapons->GetAimHeadingOffset() / frameTime.mStep / speed : 0.0f;
        control.mYawInput = std::min(1.0f, back);
    }
    else if (gun != nullptr && gun->AimsByTurning())
    {
        control.mTurn = headingRate;
        control.mYawInput = 0.0f;
    }
    else
    {
        control.mYawInput = headingRate;
    }
    return yaw;
}

void AISkillUseGunZor::Trigger(AIBodyZor& body, bool wanted)
{
    AIWeaponInterfaceZor* weapon = CurrentGameWeapon(body);
    if (weapon == nullptr)
    {
        mTriggerHeld = false;
        return;
    }
    // The wanted flag only starts a burst. Once held, the burst lasts until ContinueBurst returns
    // false, even if wanted drops in the meantime.
    if (!mTriggerHeld && wanted)
    {
        (void)weapon->StartBurst();
        mTriggerHeld = true;
    }
    // Also asked on the update that starts the burst, so a burst can begin and end before any
    // button is written.
    if (mTriggerHeld && !weapon->ContinueBurst())
    {
        mTriggerHeld = false;
    }
    ControlState& control = body.GetControlState();
    switch (weapon->GetFireButton())
    {
        case AIWeaponInterfaceZor::kPrimaryButton:
            control.mPrimaryFire.Write(mTriggerHeld);
            control.mSecondaryFire.Clear();
            control.mAuxButton.Clear();
            break;
        case AIWeaponInterfaceZor::kSecondaryButton:
            control.mSecondaryFire.Write(mTriggerHeld);
            control.mPrimaryFire.Clear();
            control.mAuxButton.Clear();
            break;
        case AIWeaponInterfaceZor::kThirdButton:
            control.mAuxButton.Write(mTriggerHeld);
            control.mPrimaryFire.Clear();
            control.mSecondaryFire.Clear();
            break;
        // The weapon slot is written together with the press, and both only while the trigger is
        // held.
        case AIWeaponInterfaceZor::kSelectAndPrimary:
            if (mTriggerHeld)
            {
                control.mPrimaryFire.Write(true);
                control.mWeaponIndex = weapon->GetWeaponSlot();
            }
            break;
        default:
            break;
    }
}

int32_t AISkillUseGunOnSpotZor::Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const
{
    const int32_t score = AISkillUseGunZor::Score(goal, container);
    // The bonuses add up: a base score of 10 becomes 30 in AISkillUseGun and 55 here.
    return score >= 1 ? score + kOnSpotBonus : score;
}

void AISkillUseGunOnSpotZor::OnStart(AIBodyGoalContainer& container, AIBodyGoal* goal)
{
    AISkillUseGunZor::OnStart(container, goal);
    // Clears the turn record, so that a turn from an earlier run is not carried into this one.
    mTurn.Reset();
}

void AISkillUseGunOnSpotZor::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    RunGun(frameTime, container, &mTurn);
}
