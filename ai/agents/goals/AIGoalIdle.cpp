/*
 * Rates the goal without looking at the agent or the time.
 */
#include "ai/agents/goals/AIGoalIdle.h"

DROVMARK_DEFINE_CLASS(AIGoalIdle, AIGoal) {}

void AIGoalIdle::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)agent;
    (void)slice;
    mPriority = GetPriorityBand(9, 0.0f);
}
