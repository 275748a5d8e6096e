/*
 * Opens a time window for a lone individual's search, measured by MinimumOutOfSightTime. Evaluate
 * sets the off value first, so a condition that fails leaves the goal off.
 */
#include "ai/agents/goals/AIGoalSearchThreat.h"

#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

DROVMARK_DEFINE_CLASS(AIGoalSearchThreat, AIGoal) {}

void AIGoalSearchThreat::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    mPriority = GetPriorityBand(11, 0.0f);
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    if (threats == nullptr || IsIndividualInSquad(agent) || directable == nullptr ||
        !directable->IsStealthEngageAllowed() || threats->GetAlertLevel() < AIThreatKnowledge::kLevelSuspected)
    {
        return;
    }
    const float minOut = MinimumOutOfSightTime(*threats);
    const AIConfigurationInForce inForce(agent);
    const AIIndividualConfig& configuration = inForce.Get();
    const float wait = configuration.mSearchWaitTime;
    // Both ends are open: a wait of 10 s and a search time of 30 s allow 12 s, but not 10 or 40.
    if (wait < minOut && minOut < wait + configuration.mSearchTime)
    {
        mPriority = GetPriorityBand(7, 0.0f);
    }
}
