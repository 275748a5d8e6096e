/*
 * Checks the agent's type first and the goal's acceptance second, then leaves the completion to
 * the agent and ignores its result.
 */
#include "ai/agents/goals/AIGoalOrderCompletion.h"

#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AIGoalCommandActivated.h"

void CompleteAcceptedCommand(AIGoalCommandActivated& goal, AIAgent& agent)
{
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    if (directable != nullptr && goal.AcceptsCurrentCommand(agent))
    {
        (void)directable->CompleteCurrentCommand();
    }
}
