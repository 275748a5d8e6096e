/*
 * Writes the speed and turn worked out by AISkillMove into the control state of a soldier or
 * vehicle. Forward walking sets the posture, runs the base update and hands the result to
 * ApplyWalk; sprinting runs that whole sequence and then recentres the aim, while driving bypasses
 * ApplyWalk and writes the axes itself. The virtual speed, turn and aim ranges of a gait feed the
 * base calculation. Within a frame the base update must come before the axes are written, because
 * these take mSpeed and mTurnRate.
 */
#include "ai/bodies/skills/moves/AISkillWalkZor.h"

#include "ai/agents/AIContextResource.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyFacetsZor.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillWalkZor, AISkillMove) {}
DROVMARK_DEFINE_CLASS(AISkillWalkForwardZor, AISkillWalkZor) {}
DROVMARK_DEFINE_CLASS(AISkillSprintZor, AISkillWalkForwardZor) {}
DROVMARK_DEFINE_CLASS(AISkillDriveZor, AISkillWalkZor) {}

namespace
{

float TurnAxis(float rate, float maxTurn)
{
    // The result lies between -1 and 1: 3 rad/s asked of a body that manages 2 gives 1. A body
    // that cannot turn gets 0 instead of a division by zero.
    return maxTurn > 0.0f ? std::clamp(rate, -maxTurn, maxTurn) / maxTurn : 0.0f;
}

// The aim rate that brings an aim angle back to 0: full speed from 10 degrees of error on.
float PullBack(float angle, float step, float maxSpeed)
{
    // The bound is the share of the top speed that closes the error in exactly this step, which
    // prevents overshoot near zero. With an angle of 0.05, a step of 0.1 and a top speed of 2 the
    // bound is 0.25, and the raw -0.29 becomes -0.25.
    const float bound = std::min(1.0f, maxSpeed > 0.0f && step > 0.0f ? std::fabs(angle / step) / maxSpeed : 1.0f);
    return std::clamp(-angle / (AIAngles::kPi / 18.0f), -bound, bound);
}

} // namespace

float WalkTurnFactor(int32_t context)
{
    switch (context)
    {
        case AIContextResource::kSkillRelaxed:
            return 0.3f;
        case AIContextResource::kSkillCautious:
            return 0.5f;
        case AIContextResource::kSkillAggressive:
        case AIContextResource::kSkillHurried:
            return 0.7f;
        default:
            return 1.0f;
    }
}

void AISkillWalkZor::SetBody(AIBodyInterface* body)
{
    AISkillMove::SetBody(body);
    // The cast gives null for another kind of body, and the updates then write no controls. Both
    // pointers come from the same body, so a set mGameBody also means a set mBody, which the
    // updates rely on.
    mGameBody = RttiCast<AIBodyZor>(body);
}

ThirdPersonHumanoidActor* AISkillWalkZor::GetHumanoid() const
{
    return mGameBody != nullptr ? RttiCast<ThirdPersonHumanoidActor>(mGameBody->GetActor()) : nullptr;
}

float AISkillWalkZor::GetMaxTurnSpeed() const
{
    const AIBodyMoveFacet* move = mBody != nullptr ? mBody->GetMoveFacet() : nullptr;
    // Without a move facet the 0 makes both the turn limit and the turn axis 0.
    return move != nullptr ? move->GetMaxTurnSpeed() : 0.0f;
}

float AISkillWalkZor::GetTurnRate(int32_t context) const
{
    return GetMaxTurnSpeed() * WalkTurnFactor(context);
}

float AISkillWalkZor::GetDeceleration() const
{
    const ThirdPersonHumanoidActor* humanoid = GetHumanoid();
    return humanoid != nullptr ? humanoid->GetMaxMoveSpeedChange() : kDefaultDeceleration;
}

void AISkillWalkZor::GetForwardSpeeds(float& slow, float& normal, float& fast) const
{
    slow = 1.0f;
    normal = 3.0f;
    fast = 6.0f;
    if (ThirdPersonHumanoidActor* humanoid = GetHumanoid())
    {
        humanoid->GetForwardSpeeds(slow, normal, fast);
    }
}

float AISkillWalkZor::GetNormalStandingSpeed() const
{
    ThirdPersonHumanoidActor* humanoid = GetHumanoid();
    return humanoid != nullptr ? humanoid->GetIdleMaxSpeed() : 1.0f;
}

bool AISkillWalkZor::IsIdle() const
{
    if (const ThirdPersonHumanoidActor* humanoid = GetHumanoid())
    {
        return humanoid->GetAlertMode() == ThirdPersonHumanoidActor::kAlertIdle;
    }
    return mGameBody != nullptr && mGameBody->GetControlState().mPosture == ControlState::kPostureIdle;
}

void AISkillWalkZor::MakeAlert(ControlState& control) const
{
    // Postures other than idle stay as they are. With a humanoid, idle is read from its alert
    // mode, not from the control state written here.
    if (IsIdle())
    {
        control.mPosture = ControlState::kPostureTactical;
    }
}

void AISkillWalkZor::ApplyWalk(const AIFrameTime& frameTime, AIBodyGoalContainer& container, float sharpSpeed,
                               bool pressMove)
{
    const AIBodyGoalMove* goal = container.FindGoal<AIBodyGoalMove>();
    if (goal == nullptr || !goal->IsActive() || mGameBody == nullptr)
    {
        return;
    }
    ControlState& control = mGameBody->GetControlState();
    const float offset = GetHeadingOffset();
    const float wanted = TravelYaw(goal->mMoveVector);
    const float facing = AIAngles::WrapHeading(offset + GetBodyHeading());
    float error = AIAngles::WrapDifference(wanted - facing);
    const float maxTurn = GetMaxTurnSpeed();
    // From a quarter turn of error on, the computed mSpeed and mTurnRate are not used: the body
    // moves at the caller's sharpSpeed while it turns toward the wanted heading.
    if (std::fabs(error) >= 0.5f * AIAngles::kPi)
    {
        control.mForward = sharpSpeed;
        control.mTurnToHeading = 1;
        control.mTargetHeading = wanted;
        if (pressMove)
        {
            control.mMoving.Write(true);
        }
        // Turn the way round that passes the subordinate target rather than away from it.
        if (const AIBodyGoalTarget* target = FindTargetGoal(goal, container))
        {
            const Vector3 to = target->mTargetPosition - mBody->GetPosition();
            const float targetHeading = AIAngles::WrapHeading(std::atan2(-to.x, to.y));
            // The sign of d tells the way round from the target to the final heading; when error
            // has the other sign, the turn goes the long way. With no offset, from heading 0 to
            // 2.5 and a target at -1, d is about -2.78, so error becomes 2.5 - 6.28 = -3.78 and
            // the turn passes -1.
            const float d = AIAngles::WrapDifference(AIAngles::WrapHeading(wanted - offset) - targetHeading);
            if (d != 0.0f && (d < 0.0f) != (error < 0.0f))
            {
                error += error < 0.0f ? AIAngles::kTwoPi : -AIAngles::kTwoPi;
            }
        }
        // Asks for the rate that would finish the turn in this one step: 2 rad in 0.1 s is 20
        // rad/s, which a maximum of 3 cuts to an axis of 1.
        control.mTurn = frameTime.mStep > 0.0f ? TurnAxis(error / frameTime.mStep, maxTurn) : 0.0f;
        return;
    }
    control.mForward = mSpeed;
    if (pressMove)
    {
        control.mMoving.Write(true);
    }
    // mTurnRate is already held to the context's share but is divided by the full maximum, so
    // cautious walking at its limit puts 0.5 on the axis.
    control.mTurn = TurnAxis(mTurnRate, maxTurn);
}

bool AISkillWalkForwardZor::AcceptsContext(int32_t context) const
{
    return context == AIContextResource::kSkillRelaxed || context == AIContextResource::kSkillCautious ||
           context == AIContextResource::kSkillAggressive;
}

void AISkillWalkForwardZor::GetSpeedRange(int32_t, float& minimum, float& maximum) const
{
    float fast = 0.0f;
    GetForwardSpeeds(minimum, maximum, fast);
}

void AISkillWalkForwardZor::GetAimRanges(FloatRange& heading, FloatRange& pitch) const
{
    if (ThirdPersonHumanoidActor* humanoid = GetHumanoid())
    {
        float h = 0.0f;
        float p = 0.0f;
        humanoid->GetAIAimRanges(h, p);
        heading = FloatRange(-h, h);
        pitch = FloatRange(-p, p);
        return;
    }
    // A body without a humanoid aims within its weapons' own ranges.
    const AIBodyWeaponFacet* weapons = mBody != nullptr ? mBody->GetWeaponFacet() : nullptr;
    if (weapons != nullptr)
    {
        weapons->GetAimRanges(heading, pitch);
        return;
    }
    heading = FloatRange();
    pitch = FloatRange();
}

void AISkillWalkForwardZor::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    const AIBodyGoalMove* goal = container.FindGoal<AIBodyGoalMove>();
    if (goal == nullptr || !goal->IsActive() || mGameBody == nullptr)
    {
        return;
    }
    ControlState& control = mGameBody->GetControlState();
    if (goal->mSpeedCap <= GetNormalStandingSpeed())
    {
        if (container.GetContext() == AIContextResource::kSkillRelaxed)
        {
            control.mPosture = ControlState::kPostureIdle;
        }
    }
    else
    {
        MakeAlert(control);
    }
    AISkillMove::Update(frameTime, container);
    float minimum = 0.0f;
    float maximum = 0.0f;
    // The call is virtual, so a sprint arriving here gets its own range. The minimum, the slow
    // speed, becomes the forward speed of sharp turns.
    GetSpeedRange(container.GetContext(), minimum, maximum);
    ApplyWalk(frameTime, container, minimum, true);
}

bool AISkillSprintZor::AcceptsContext(int32_t context) const
{
    return context == AIContextResource::kSkillAggressive || context == AIContextResource::kSkillHurried;
}

void AISkillSprintZor::GetSpeedRange(int32_t, float& minimum, float& maximum) const
{
    float normal = 0.0f;
    GetForwardSpeeds(minimum, normal, maximum);
}

int32_t AISkillSprintZor::Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const
{
    const int32_t score = AISkillMove::Score(goal, container);
    // The test against the cap applies in the aggressive context only; a hurried sprint keeps the
    // plain score. The bonus of 50 outweighs the 25 points that facing and range can add together.
    if (container.GetContext() != AIContextResource::kSkillAggressive || score <= 0)
    {
        return score;
    }
    // Aggressive soldiers sprint only where the goal asks for more than their normal pace.
    float slow = 0.0f;
    float normal = 0.0f;
    float fast = 0.0f;
    GetForwardSpeeds(slow, normal, fast);
    const auto* move = static_cast<const AIBodyGoalMove*>(goal);
    return move->mSpeedCap <= normal ? 0 : score + kFastBonus;
}

void AISkillSprintZor::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    AISkillWalkForwardZor::Update(frameTime, container);
    const AIBodyGoalMove* goal = container.FindGoal<AIBodyGoalMove>();
    if (goal == nullptr || !goal->IsActive() || mGameBody == nullptr)
    {
        return;
    }
    ControlState& control = mGameBody->GetControlState();
    // The forward update does not ask for alertness when the goal's cap is no higher than the
    // standing speed; a sprint asks for it regardless.
    MakeAlert(control);
    control.mAbsoluteAim = 0;
    const AIBodyWeaponFacet* weapons = mBody->GetWeaponFacet();
    if (weapons == nullptr)
    {
        return;
    }
    control.mYawInput = PullBack(weapons->GetAimHeadingOffset(), frameTime.mStep, weapons->GetMaxAimHeadingSpeed());
    control.mPitchInput = PullBack(weapons->GetAimPitch(), frameTime.mStep, weapons->GetMaxAimPitchSpeed());
}

void AISkillDriveZor::GetSpeedRange(int32_t context, float& minimum, float& maximum) const
{
    float share = 1.0f;
    switch (context)
    {
        case AIContextResource::kSkillRelaxed:
            share = 0.4f;
            break;
        case AIContextResource::kSkillCautious:
            share = 0.6f;
            break;
        case AIContextResource::kSkillAggressive:
            share = 0.8f;
            break;
        default:
            break;
    }
    const AIBodyMoveFacet* move = mBody != nullptr ? mBody->GetMoveFacet() : nullptr;
    minimum = kMinimumSpeed;
    // The outer max keeps the range valid without a move facet, where the share of 0 would fall
    // below the minimum. A vehicle with a top speed of 20 gets 12 in the cautious context.
    maximum = std::max(kMinimumSpeed, share * (move != nullptr ? move->GetMaxSpeed() : 0.0f));
}

float AISkillDriveZor::GetTurnRate(int32_t) const
{
    return GetMaxTurnSpeed();
}

void AISkillDriveZor::GetAimRanges(FloatRange& heading, FloatRange& pitch) const
{
    GetActorAimRanges(mGameBody != nullptr ? mGameBody->GetActor() : nullptr, heading, pitch);
}

void AISkillDriveZor::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    AISkillMove::Update(frameTime, container);
    const AIBodyGoalMove* goal = container.FindGoal<AIBodyGoalMove>();
    if (goal == nullptr || !goal->IsActive() || mGameBody == nullptr)
    {
        return;
    }
    ControlState& control = mGameBody->GetControlState();
    const float error = AIAngles::WrapDifference(TravelYaw(goal->mMoveVector) - GetBodyHeading());
    if (std::fabs(error) > 0.5f * AIAngles::kPi)
    {
        control.mForward = kMinimumSpeed;
        control.mTurn = frameTime.mStep > 0.0f ? TurnAxis(error / frameTime.mStep, GetMaxTurnSpeed()) : 0.0f;
        return;
    }
    control.mForward = mSpeed;
    // Written both ways, so slowing below 0.2 also releases the button. Within the stop distance
    // of 0.1 the base update has already set mSpeed to 0.
    control.mMoving.Write(mSpeed >= kMoveButtonSpeed);
    // Not divided by the fastest turn: the vehicle takes the rate itself.
    control.mTurn = mTurnRate;
}
