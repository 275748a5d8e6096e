/*
 * Reduces the preferred squad to a small view returned by value, so the squad goals need not
 * handle the squad agent.
 */
#include "ai/agents/goals/squad/AIPreferredSquad.h"

#include "ai/agents/individual/AIIndividual.h"

AIPreferredSquadView ViewPreferredSquad(AIAgent& agent)
{
    AIPreferredSquadView view;
    auto* individual = RttiCast<AIIndividual>(&agent);
    AIAgent* squad = individual != nullptr ? individual->GetPreferredSquad() : nullptr;
    if (squad == nullptr)
    {
        return view;
    }
    view.mNone = false;
    const AIObjectRef first = squad->GetOwnObject();
    // Failing this test leaves mNone false and the count 0, which the join goal takes as an empty
    // squad.
    if (first.mObject != nullptr && first.Answers().IsValid(first.mObject))
    {
        view.mMemberCount = 1;
        view.mFirstMemberPosition = first.Answers().GetPosition(first.mObject);
    }
    return view;
}
