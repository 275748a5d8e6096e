#include "ai/agents/goals/preservation/AIGoalFleeSquad.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AITimeSlice.h"

DROVMARK_DEFINE_CLASS(AIGoalFleeSquad, AIGoalCommandActivated) {}

void AIGoalFleeSquad::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    if (mFleeTimer > 0.0f)
    {
        mFleeTimer -= slice.mPeriod;
        mPriority = EvaluateCommandPriority(agent);
        return;
    }
    mPriority = GetPriorityBand(11, 0.0f);
}

// The timer is read as the order arrives, and only then: read on activation it would stay unset, and the goal, whose
// priority rests on the timer, could never rise to be activated; read again on activation it would run a think long.
bool AIGoalFleeSquad::OnCommand(AICommand& command, AIAgent& agent)
{
    if (!AIGoalCommandActivated::OnCommand(command, agent))
    {
        return false;
    }
    mFleeTimer = command.mValue2;
    return true;
}

int32_t AIGoalFleeSquad::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kFlee ? 1 : 0;
}

float AIGoalFleeSquad::CommandPriority(const AIDirectableAgent& agent)
{
    (void)agent;
    return GetPriorityBand(0, 0.0f);
}
