#include "ai/bodies/skills/AISkillSwitchWeaponZor.h"

#include "ai/bodies/game/AIBodyFacetsZor.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/goals/AIBodyGoal.h"

DROVMARK_DEFINE_CLASS(AISkillSwitchWeaponZor, AISkillSwitchWeapon) {}

void AISkillSwitchWeaponZor::Update(const AIFrameTime&, AIBodyGoalContainer& container)
{
    const auto* goal = static_cast<const AIBodyGoalSelectWeapon*>(mGoal);
    AIBodyZor* body = RttiCast<AIBodyZor>(mBody);
    AIWeaponFacetZor* weapons = body != nullptr ? body->GetGameWeapons() : nullptr;
    if (goal == nullptr || weapons == nullptr || goal->mWeapon == weapons->GetCurrentWeapon())
    {
        Stop(container);
        return;
    }
    // A weapon the body does not offer is never selected: the skill goes on trying while the goal stays posted.
    weapons->SelectWeapon(goal->mWeapon);
}
