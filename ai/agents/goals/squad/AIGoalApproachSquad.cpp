/*
 * Sets the off priority first and raises it only after every test has passed, so each early return
 * leaves the goal idle.
 */
#include "ai/agents/goals/squad/AIGoalApproachSquad.h"

#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/goals/squad/AIPreferredSquad.h"

DROVMARK_DEFINE_CLASS(AIGoalApproachSquad, AIGoal) {}

AIPreferredSquadView AIGoalApproachSquad::ViewSquad(AIAgent& agent)
{
    return ViewPreferredSquad(agent);
}

void AIGoalApproachSquad::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    mPriority = GetPriorityBand(11, 0.0f);
    if (IsIndividualInSquad(agent))
    {
        return;
    }
    const AIPreferredSquadView squad = ViewSquad(agent);
    // An empty squad gives no position to walk to. After a failure at 20 s the goal can bid again
    // from 25 s.
    if (squad.mNone || squad.mMemberCount == 0 ||
        (squad.mFirstMemberPosition - GetIndividualPosition(agent)).Length() < 8.0f || slice.mTime - mFailedTime < 5.0f)
    {
        return;
    }
    mPriority = GetPriorityBand(1, 0.4f);
}
