/*
 * Decides whether an attack goal can be fired on and steps one shot through its phases, with the
 * progress kept in mFire. CanRun tests the target position as the goal gives it, while FireControl
 * aims at the point PredictTarget works out. ResetFire has to come before each shot, because
 * HasFired compares against the burst count it stores. FireControl only reports the trigger and
 * angles; its caller applies them.
 */
#include "ai/bodies/skills/AISkillUseGun.h"

#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillClassTest.h"

#include <cmath>

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillUseGun, AISkillBase) {}

namespace
{

// A clip fraction this small is an empty clip.
const float kEmptyClip = std::ldexp(1.0f, -79);

} // namespace

bool AISkillUseGun::CanRun(const AIBodyGoalContainer& container) const
{
    const AIBodyWeaponFacet* weapons = mBody != nullptr ? mBody->GetWeaponFacet() : nullptr;
    const AIWeaponInterface* weapon = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
    // The negated comparison makes a clip fraction that is not a number count as empty too.
    if (weapon == nullptr || !(std::fabs(weapon->GetClipFraction()) >= kEmptyClip))
    {
        return false;
    }
    const AIBodyGoalAttack* goal = container.FindGoal<AIBodyGoalAttack>();
    float yaw = 0.0f;
    float pitch = 0.0f;
    if (goal == nullptr || !weapon->ComputeAim(goal->mTargetPosition, yaw, pitch))
    {
        return false;
    }
    return weapons->IsInAimRange(yaw, pitch);
}

bool AISkillUseGun::CanExecute(const AIBodyGoal* goal) const
{
    return IsExactClass(goal, AIBodyGoalAttack::StaticClassDescriptor);
}

int32_t AISkillUseGun::Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const
{
    const int32_t score = AISkillBase::Score(goal, container);
    // The bonus cannot lift a score of zero or less above zero: 0 stays 0, while 10 becomes 30.
    return score > 0 ? score + kScoreBonus : score;
}

bool AISkillUseGun::CanStop(const AIBodyGoalContainer&) const
{
    return mFire.mPhase != AIFireState::kTriggerHeld && mFire.mPhase != AIFireState::kTriggerReleased;
}

void AISkillUseGun::OnStart(AIBodyGoalContainer&, AIBodyGoal*)
{
    ResetFire(mBody != nullptr ? mBody->GetWeaponFacet() : nullptr);
}

void AISkillUseGun::ResetFire(const AIBodyWeaponFacet* weapons)
{
    mFire.mPhase = AIFireState::kAiming;
    if (weapons == nullptr)
    {
        return;
    }
    if (const AIWeaponInterface* weapon = weapons->GetCurrentWeapon())
    {
        mFire.mShotCount = weapon->GetBurstCount();
    }
    mFire.mSpare = 0;
}

void AISkillUseGun::PredictTarget(const AIBodyGoalAttack& goal, const AIFrameTime& frameTime)
{
    // A target recorded at 9.9, with the time now 10.0 and a step of 0.05, is led by 0.15 s; at a
    // speed of 4 that moves the aim point by 0.6.
    const float lead = frameTime.mTime - goal.mTargetTime + frameTime.mStep;
    mFire.mAimPoint = goal.mTargetPosition + goal.mTargetVelocity * lead;
    mFire.mTargetVelocity = goal.mTargetVelocity;
}

bool AISkillUseGun::HasFired(const AIBodyWeaponFacet* weapons) const
{
    const AIWeaponInterface* weapon = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
    return weapon == nullptr || weapon->GetBurstCount() > mFire.mShotCount;
}

bool AISkillUseGun::FireControl(AIBodyGoalContainer& container, const AIFrameTime& frameTime,
                                const AIBodyWeaponFacet* weapons, bool& done, bool& trigger, float& yaw, float& pitch)
{
    done = false;
    const AIBodyGoalAttack* goal = container.FindGoal<AIBodyGoalAttack>();
    if (goal == nullptr)
    {
        return false;
    }
    PredictTarget(*goal, frameTime);
    const AIWeaponInterface* weapon = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
    if (weapon == nullptr)
    {
        return false;
    }
    if (!weapon->ComputeAim(mFire.mAimPoint, yaw, pitch))
    {
        // Without an aim solution the attempt is over in whatever phase it is, so the caller is
        // told to finish rather than try again.
        done = true;
        return false;
    }
    if (mFire.mPhase == AIFireState::kAiming)
    {
        trigger = false;
        if (!weapons->IsInAimRange(yaw, pitch))
        {
            return false;
        }
        // Wrapping keeps the error small across the half-turn seam: from 3.1 to -3.1 the plain
        // difference is -6.2, the wrapped one about 0.08.
        const float yawError = AIAngles::WrapDifference(yaw - weapons->GetAimHeading());
        const float pitchError = AIAngles::WrapDifference(pitch - weapons->GetAbsoluteAimPitch());
        const AIFireRay* ray = weapon->GetFireRay();
        // Without a fire ray the tolerance is 0, and only an exact aim passes.
        const float tolerance = ray != nullptr ? goal->GetAngleTolerance(ray->mOrigin) : 0.0f;
        if (!weapon->IsReadyToFire() || !(std::fabs(yawError) <= tolerance) || !(std::fabs(pitchError) <= tolerance))
        {
            return true;
        }
        // There is no return here: the switch handles the new phase in this same call, so the
        // trigger need not wait for another update.
        mFire.mPhase = AIFireState::kTriggerHeld;
    }
    switch (mFire.mPhase)
    {
        case AIFireState::kTriggerHeld:
            trigger = true;
            if (weapon->IsBusyFiring() || HasFired(weapons))
            {
                trigger = false;
                mFire.mPhase = AIFireState::kTriggerReleased;
            }
            return true;
        case AIFireState::kTriggerReleased:
            trigger = false;
            // A busy weapon is enough to release the trigger, but done waits for the count: with 7
            // stored, GetBurstCount must give at least 8.
            if (HasFired(weapons))
            {
                mFire.mPhase = AIFireState::kDone;
                done = true;
            }
            return true;
        // A finished shot lands here on each further call until ResetFire starts a new one.
        default:
            return false;
    }
}
