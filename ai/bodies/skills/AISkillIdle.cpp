/*
 * Accepts a goal only when its class is exactly the idle goal's, never a subclass.
 */
#include "ai/bodies/skills/AISkillIdle.h"

#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillClassTest.h"

DROVMARK_DEFINE_CLASS(AISkillIdle, AISkillBase) {}

bool AISkillIdle::CanExecute(const AIBodyGoal* goal) const
{
    return IsExactClass(goal, AIBodyGoalIdle::StaticClassDescriptor);
}
