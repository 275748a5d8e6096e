/*
 * Picks the priority for looking around from the alert level, the first threat and a watch order.
 * From combat level up the order is ignored and the goal falls through to band 8.
 */
#include "ai/agents/goals/AIGoalScanSurroundings.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

DROVMARK_DEFINE_CLASS(AIGoalScanSurroundings, AIGoalCommandActivated) {}

void AIGoalScanSurroundings::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    const int32_t alert = threats != nullptr ? threats->GetAlertLevel() : AIThreatKnowledge::kLevelNoThreats;
    const AIThreat* first = threats != nullptr ? threats->NextThreat(nullptr) : nullptr;
    if (AcceptsCurrentCommand(agent) && alert < AIThreatKnowledge::kLevelCombat)
    {
        // A confirmed threat at the front puts the goal at band 10 even though the order stands.
        mPriority =
            first != nullptr && first->IsConfirmed() ? GetPriorityBand(10, 0.0f) : EvaluateCommandPriority(agent);
        return;
    }
    if (alert <= AIThreatKnowledge::kLevelNoThreats)
    {
        // An unconfirmed threat is enough for band 8 even at the lowest level.
        const bool suspected = threats != nullptr && threats->NextUnconfirmedThreat(nullptr) != nullptr;
        mPriority = suspected ? GetPriorityBand(8, 0.0f) : GetPriorityBand(10, 0.0f);
        return;
    }
    mPriority = GetPriorityBand(8, 0.0f);
}

int32_t AIGoalScanSurroundings::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kWatch ? 1 : 0;
}
