#include "ai/agents/goals/AIGoalTalk.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"

DROVMARK_DEFINE_CLASS(AIGoalTalk, AIGoalCommandActivated) {}

void AIGoalTalk::OnPlanSucceeded(AIAgent& agent, float time)
{
    // An order that became current after this goal started is a newer one, not the one the plan carried out.
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    if (directable != nullptr && directable->GetCurrentCommand() != nullptr &&
        directable->GetCommandStartTime() <= mActivatedTime)
    {
        (void)directable->CompleteCurrentCommand();
    }
    AIGoalCommandActivated::OnPlanSucceeded(agent, time);
}

int32_t AIGoalTalk::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kTalk ? 1 : 0;
}

float AIGoalTalk::CommandPriority(const AIDirectableAgent& agent)
{
    (void)agent;
    return GetPriorityBand(0, 0.0f);
}
