/*
 * Turns the time spent standing still into a priority and holds that priority with a running flag.
 * Activation sets the flag; deactivation, success and failure each reset the area of operation and
 * clear it before the base goal hears of the event.
 */
#include "ai/agents/goals/preservation/AIGoalRelocate.h"

#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

DROVMARK_DEFINE_CLASS(AIGoalRelocate, AIGoal) {}

float AIGoalRelocate::GetStationaryTime(AIAgent& agent)
{
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    return threats != nullptr ? threats->GetStationaryTime() : 0.0f;
}

void AIGoalRelocate::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    const float relocate = GetPriorityBand(5, 0.0f);
    // Once running, the stationary time is not asked: moving off the spot ends it, and the goal
    // would lose its priority halfway.
    if (mRunning)
    {
        mPriority = relocate;
        return;
    }
    const AIConfigurationInForce inForce(agent);
    const float timeOut = inForce.Get().mRelocateTimeOut;
    // The first test switches the goal off for a time-out of zero, where 0 >= 0 would otherwise
    // hold at once.
    mPriority = timeOut > 0.0f && GetStationaryTime(agent) >= timeOut ? relocate : GetPriorityBand(11, 0.0f);
}

void AIGoalRelocate::Activate(AIAgent& agent, float time)
{
    AIGoal::Activate(agent, time);
    mRunning = true;
}

void AIGoalRelocate::Deactivate(AIAgent& agent, float time)
{
    ResetIndividualAreaOfOperation(agent);
    mRunning = false;
    AIGoal::Deactivate(agent, time);
}

void AIGoalRelocate::OnPlanSucceeded(AIAgent& agent, float time)
{
    ResetIndividualAreaOfOperation(agent);
    mRunning = false;
    AIGoal::OnPlanSucceeded(agent, time);
}

void AIGoalRelocate::OnPlanFailed(AIAgent& agent, float time)
{
    ResetIndividualAreaOfOperation(agent);
    mRunning = false;
    AIGoal::OnPlanFailed(agent, time);
}
