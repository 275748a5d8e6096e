/*
 * Supplies the order type and its priority and completes the order on success; evaluation itself
 * is left to the base class.
 */
#include "ai/agents/goals/AIGoalPlayAnimation.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"

DROVMARK_DEFINE_CLASS(AIGoalPlayAnimation, AIGoalCommandActivated) {}

void AIGoalPlayAnimation::OnPlanSucceeded(AIAgent& agent, float time)
{
    // An agent that takes no orders skips the completion, but the base class still hears of the
    // success.
    if (auto* directable = RttiCast<AIDirectableAgent>(&agent))
    {
        (void)directable->CompleteCurrentCommand();
    }
    AIGoalCommandActivated::OnPlanSucceeded(agent, time);
}

int32_t AIGoalPlayAnimation::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kPlayAnimation ? 1 : 0;
}

float AIGoalPlayAnimation::CommandPriority(const AIDirectableAgent& agent)
{
    (void)agent;
    return GetPriorityBand(0, 0.0f);
}
