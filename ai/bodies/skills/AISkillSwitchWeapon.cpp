#include "ai/bodies/skills/AISkillSwitchWeapon.h"

#include "ai/bodies/goals/AIBodyGoal.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillSwitchWeapon, AISkillBase) {}

bool AISkillSwitchWeapon::CanExecute(const AIBodyGoal* goal) const
{
    return IsGoalOfClass(goal, AIBodyGoalSelectWeapon::StaticClassDescriptor);
}
