#pragma once

#include "ai/agents/AIGoal.h"
#include "core/object/ClassRegistration.h"

struct AIPreferredSquadView;

// Joins an individual outside any squad to its preferred squad: at once when the squad has no members yet, else
// once within 10 m of its first member.
class AIGoalJoinSquad : public AIGoal
{
    DROVMARK_DECLARE_CLASS(AIGoalJoinSquad)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;

protected:
    virtual AIPreferredSquadView ViewSquad(AIAgent& agent);
};
