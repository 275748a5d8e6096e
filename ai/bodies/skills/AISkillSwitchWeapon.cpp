/*
 * Accepts a goal by its exact class, so a class derived from AIBodyGoalSelectWeapon does not
 * count.
 */
#include "ai/bodies/skills/AISkillSwitchWeapon.h"

#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillClassTest.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillSwitchWeapon, AISkillBase) {}

bool AISkillSwitchWeapon::CanExecute(const AIBodyGoal* goal) const
{
    return IsExactClass(goal, AIBodyGoalSelectWeapon::StaticClassDescriptor);
}
