/*
 * Rates flight by a single yes or no from the threat knowledge, without grading by distance or
 * kind of danger.
 */
#include "ai/agents/goals/preservation/AIGoalFleeDangerArea.h"

#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

DROVMARK_DEFINE_CLASS(AIGoalFleeDangerArea, AIGoal) {}

bool AIGoalFleeDangerArea::IsInsideDangerArea(AIAgent& agent)
{
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    return threats != nullptr && threats->IsInsideDangerArea();
}

void AIGoalFleeDangerArea::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    const bool inside = IsInsideDangerArea(agent);
    // Both conditions must hold for band 1; exactly 5 s after a failure is already late enough.
    mPriority = slice.mTime - mFailedTime >= 5.0f && inside ? GetPriorityBand(1, 0.0f) : GetPriorityBand(11, 0.0f);
}
