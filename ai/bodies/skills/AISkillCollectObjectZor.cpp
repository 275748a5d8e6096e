/*
 * Holds down the use button of the game body while the container's collect goal names an object,
 * and completes the skill's own goal once no such goal or object is found.
 */
#include "ai/bodies/skills/AISkillCollectObjectZor.h"

#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillClassTest.h"

DROVMARK_DEFINE_CLASS(AISkillCollectObjectZor, AISkillBase) {}

void AISkillCollectObjectZor::SetBody(AIBodyInterface* body)
{
    mBody = RttiCast<AIBodyZor>(body);
}

bool AISkillCollectObjectZor::CanExecute(const AIBodyGoal* goal) const
{
    return IsExactly<AIBodyGoalCollectObject>(goal);
}

void AISkillCollectObjectZor::Update(const AIFrameTime&, AIBodyGoalContainer& container)
{
    const AIBodyGoalCollectObject* goal = container.FindGoal<AIBodyGoalCollectObject>();
    // Tested ahead of the body, so the goal completes even when SetBody found no game body.
    if (goal == nullptr || goal->mObject == nullptr)
    {
        (void)CompleteGoal();
        return;
    }
    if (mBody != nullptr)
    {
        mBody->GetControlState().mUseButton.Write(true);
    }
}
