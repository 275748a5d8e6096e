#pragma once

#include "ai/agents/AIGoal.h"
#include "core/object/ClassRegistration.h"

struct AIPreferredSquadView;

// Walks an individual outside any squad towards the first member of its preferred squad while it is 8 m or more
// away; holds back for 5 s after a failed approach. Above the join (0.95), so that between 8 and 10 m the approach
// runs first.
class AIGoalApproachSquad : public AIGoal
{
    DROVMARK_DECLARE_CLASS(AIGoalApproachSquad)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;

protected:
    virtual AIPreferredSquadView ViewSquad(AIAgent& agent);
};
