/*
 * Sets the off priority first and raises it when the view of the preferred squad shows it empty or
 * near enough.
 */
#include "ai/agents/goals/squad/AIGoalJoinSquad.h"

#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/goals/squad/AIPreferredSquad.h"

DROVMARK_DEFINE_CLASS(AIGoalJoinSquad, AIGoal) {}

AIPreferredSquadView AIGoalJoinSquad::ViewSquad(AIAgent& agent)
{
    return ViewPreferredSquad(agent);
}

void AIGoalJoinSquad::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    const float join = GetPriorityBand(1, 0.0f);
    mPriority = GetPriorityBand(11, 0.0f);
    if (IsIndividualInSquad(agent))
    {
        return;
    }
    const AIPreferredSquadView squad = ViewSquad(agent);
    if (squad.mNone)
    {
        return;
    }
    // The count is tested first because an empty squad's position means nothing. At 9 m the goal
    // bids; at exactly 10 m it does not.
    if (squad.mMemberCount == 0 || (squad.mFirstMemberPosition - GetIndividualPosition(agent)).Length() < 10.0f)
    {
        mPriority = join;
    }
}
