/*
 * Rates wandering by a fixed sequence of cases: a wander order first, then the lack of markers,
 * then the sign of the configured wait time, which selects between search and calm wandering. The
 * marker count links orders to unordered wandering: ReadCommand stores it, and it outlives the
 * order. The three ending hooks reset the area of operation before the base class runs.
 */
#include "ai/agents/goals/AIGoalWander.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

DROVMARK_DEFINE_CLASS(AIGoalWander, AIGoalCommandActivated) {}

bool AIGoalWander::HasWanderMarkers(AIAgent& agent)
{
    (void)agent;
    return mWanderMarkerCount > 0;
}

void AIGoalWander::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    const float off = GetPriorityBand(11, 0.0f);
    if (AcceptsCurrentCommand(agent))
    {
        mPriority = EvaluateCommandPriority(agent);
        return;
    }
    if (!HasWanderMarkers(agent))
    {
        mPriority = off;
        return;
    }
    const AIConfigurationInForce inForce(agent);
    const float wait = inForce.Get().mWanderWaitTime;
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    // An individual without threat knowledge is treated as having no threats, so it can still
    // wander.
    const int32_t level = threats != nullptr ? threats->GetAlertLevel() : AIThreatKnowledge::kLevelNoThreats;
    if (wait >= 0.0f)
    {
        // The comparison is strict and uses the most recently seen threat: with a wait of 10 s, a
        // threat lost 4 s ago keeps the search off although another was lost 30 s ago.
        const bool lost = threats == nullptr || MinimumOutOfSightTime(*threats) > wait;
        mPriority = level < AIThreatKnowledge::kLevelUnderAttack && lost ? GetPriorityBand(8, 0.5f) : off;
        return;
    }
    mPriority = level < AIThreatKnowledge::kLevelConfirmed ? GetPriorityBand(9, 0.0f) : off;
}

void AIGoalWander::Deactivate(AIAgent& agent, float time)
{
    ResetIndividualAreaOfOperation(agent);
    AIGoalCommandActivated::Deactivate(agent, time);
}

void AIGoalWander::OnPlanSucceeded(AIAgent& agent, float time)
{
    ResetIndividualAreaOfOperation(agent);
    AIGoalCommandActivated::OnPlanSucceeded(agent, time);
}

void AIGoalWander::OnPlanFailed(AIAgent& agent, float time)
{
    ResetIndividualAreaOfOperation(agent);
    AIGoalCommandActivated::OnPlanFailed(agent, time);
}

int32_t AIGoalWander::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kWander ? 1 : 0;
}

void AIGoalWander::ReadCommand(const AICommand& command, AIAgent& agent)
{
    (void)agent;
    // Each order replaces the count, so one without markers also switches unordered wandering off.
    mWanderMarkerCount = command.mObjectCount;
}
