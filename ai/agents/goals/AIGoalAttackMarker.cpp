/*
 * Takes on attack-marker orders and closes the order when a plan succeeds.
 */
#include "ai/agents/goals/AIGoalAttackMarker.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/goals/AIGoalOrderCompletion.h"

DROVMARK_DEFINE_CLASS(AIGoalAttackMarker, AIGoalCommandActivated) {}

void AIGoalAttackMarker::OnPlanSucceeded(AIAgent& agent, float time)
{
    // The order is completed first, so the base class handles the success afterwards.
    CompleteAcceptedCommand(*this, agent);
    AIGoalCommandActivated::OnPlanSucceeded(agent, time);
}

int32_t AIGoalAttackMarker::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kAttackMarker ? 1 : 0;
}
