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

// The timer is read as the order arrives: read only on activation it would stay unset, and the goal, whose priority
// rests on the timer, could never rise to be activated.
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

void AIGoalFleeSquad::ReadCommand(const AICommand& command, AIAgent& agent)
{
    (void)agent;
    mFleeTimer = command.mValue2;
}

float AIGoalFleeSquad::CommandPriority(const AIDirectableAgent& agent)
{
    (void)agent;
    return GetPriorityBand(0, 0.0f);
}
