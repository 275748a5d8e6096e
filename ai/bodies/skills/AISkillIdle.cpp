#include "ai/bodies/skills/AISkillIdle.h"

#include "ai/bodies/goals/AIBodyGoal.h"

DROVMARK_DEFINE_CLASS(AISkillIdle, AISkillBase) {}

bool AISkillIdle::CanExecute(const AIBodyGoal* goal) const
{
    return IsGoalOfClass(goal, AIBodyGoalIdle::StaticClassDescriptor);
}
