/*
 * Decides whether an aim skill can serve the aim goal, how well it scores, and which angles the
 * weapon needs. CanRun and Score judge the target where it was set, while ComputeAim first moves
 * it along its velocity through PredictTarget. The weapon itself turns a point into heading and
 * pitch, and its refusal counts as having no aim.
 */
#include "ai/bodies/skills/AISkillAimAt.h"

#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillClassTest.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillAimAt, AISkillBase) {}

namespace
{

const AIBodyWeaponFacet* WeaponsOf(const AIBodyGoalContainer& container)
{
    const AIBodyInterface* body = container.GetBody();
    return body != nullptr ? body->GetWeaponFacet() : nullptr;
}

} // namespace

Vector3 AISkillAimAt::PredictTarget(const AIFrameTime& frameTime, const AIBodyGoalTarget& goal)
{
    // With a target set at time 10.0, the clock at 10.1 and a step of 0.05, the lead is 0.15, so a
    // velocity of 4 moves the point by 0.6.
    const float lead = GetAIGameTime() - goal.mTargetTime + frameTime.mStep;
    return goal.mTargetPosition + goal.mTargetVelocity * lead;
}

bool AISkillAimAt::ComputeAim(const AIFrameTime& frameTime, const AIBodyGoalContainer& container,
                              const AIBodyWeaponFacet& weapons, Vector3& origin, float& heading, float& pitch)
{
    const AIBodyGoalAimAt* goal = container.FindGoal<AIBodyGoalAimAt>();
    const AIWeaponInterface* weapon = weapons.GetCurrentWeapon();
    const AIFireRay* ray = weapon != nullptr ? weapon->GetFireRay() : nullptr;
    if (goal == nullptr || ray == nullptr)
    {
        return false;
    }
    origin = ray->mOrigin;
    return weapon->ComputeAim(PredictTarget(frameTime, *goal), heading, pitch);
}

bool AISkillAimAt::CanRun(const AIBodyGoalContainer& container) const
{
    const AIBodyWeaponFacet* weapons = WeaponsOf(container);
    const AIWeaponInterface* weapon = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
    const AIBodyGoalAimAt* goal = container.FindGoal<AIBodyGoalAimAt>();
    float heading = 0.0f;
    float pitch = 0.0f;
    // The angles are discarded, as only the weapon's ability to find an aim counts. A target
    // outside the aim range still passes here and merely misses the bonus in Score.
    return weapon != nullptr && goal != nullptr && weapon->ComputeAim(goal->mTargetPosition, heading, pitch);
}

bool AISkillAimAt::CanExecute(const AIBodyGoal* goal) const
{
    return IsExactly<AIBodyGoalAimAt>(goal);
}

int32_t AISkillAimAt::Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const
{
    const int32_t score = AISkillBase::Score(goal, container);
    // Returning early keeps a refused goal at 0, which the bonus would otherwise lift. It also
    // makes the cast below valid, because a positive score means CanExecute accepted the class.
    if (score <= 0)
    {
        return score;
    }
    const AIBodyWeaponFacet* weapons = WeaponsOf(container);
    const AIWeaponInterface* weapon = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
    const auto* target = static_cast<const AIBodyGoalTarget*>(goal);
    float heading = 0.0f;
    float pitch = 0.0f;
    if (weapon != nullptr && weapon->ComputeAim(target->mTargetPosition, heading, pitch) &&
        weapons->IsInAimRange(heading, pitch))
    {
        return score + kReachBonus;
    }
    return score;
}
