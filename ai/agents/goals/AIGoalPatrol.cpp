/*
 * Runs a patrol order while the alert level is below confirmed, and tidies up after it. Activate
 * sets mRunning and the index, Evaluate refreshes the index while running, and Deactivate and both
 * plan results clear the flag and reset the area of operation. A successful plan also notifies the
 * manager and can complete the order.
 */
#include "ai/agents/goals/AIGoalPatrol.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

DROVMARK_DEFINE_CLASS(AIGoalPatrol, AIGoalCommandActivated) {}

namespace
{

// The index of the order's next marker; 0 until the directable agent keeps one.
int32_t WatchIndex(AIAgent& agent)
{
    (void)agent;
    return 0;
}

} // namespace

void AIGoalPatrol::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    const float off = GetPriorityBand(11, 0.0f);
    if (!AcceptsCurrentCommand(agent))
    {
        mPriority = off;
        return;
    }
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    const bool calm = threats == nullptr || threats->GetAlertLevel() < AIThreatKnowledge::kLevelConfirmed;
    // A confirmed alert turns the goal off but does not complete the order, so the patrol can
    // resume once the level falls.
    float p = calm ? EvaluateCommandPriority(agent) : off;
    if (mRunning)
    {
        mPatrolIndex = WatchIndex(agent);
    }
    // Relies on the acceptance test above: the order is used here without a null check.
    const AICommand* order = GetFrontCommand(agent);
    if (order->mObjectCount > 0 && WatchIndex(agent) >= order->mObjectCount)
    {
        p = off;
    }
    mPriority = p;
}

void AIGoalPatrol::Activate(AIAgent& agent, float time)
{
    AIGoalCommandActivated::Activate(agent, time);
    mRunning = true;
    mPatrolIndex = WatchIndex(agent);
}

void AIGoalPatrol::Deactivate(AIAgent& agent, float time)
{
    ResetIndividualAreaOfOperation(agent);
    mRunning = false;
    AIGoalCommandActivated::Deactivate(agent, time);
}

void AIGoalPatrol::OnPlanSucceeded(AIAgent& agent, float time)
{
    const AICommand* order = GetFrontCommand(agent);
    // With no order left, the flag and the area are left for Deactivate to reset, and the manager
    // is not told.
    if (order != nullptr)
    {
        ResetIndividualAreaOfOperation(agent);
        mRunning = false;
        mPatrolIndex = WatchIndex(agent);
        if (WatchIndex(agent) >= order->mObjectCount && order->mCompleteOnEnd)
        {
            (void)static_cast<AIDirectableAgent&>(agent).CompleteCurrentCommand();
        }
        if (AIManager* manager = AIManager::Get())
        {
            manager->NotifyCommandComplete(&agent, this);
        }
    }
    AIGoalCommandActivated::OnPlanSucceeded(agent, time);
}

void AIGoalPatrol::OnPlanFailed(AIAgent& agent, float time)
{
    ResetIndividualAreaOfOperation(agent);
    mRunning = false;
    AIGoalCommandActivated::OnPlanFailed(agent, time);
}

int32_t AIGoalPatrol::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kPatrol ? 1 : 0;
}
