#pragma once

#include "ai/agents/AIGoal.h"
#include "core/object/ClassRegistration.h"

// Goes looking for a threat lost from sight, alone (outside a squad) and from alert level 2 on, between the "Search"
// "Wait Time" and that time plus the "Search Time".
class AIGoalSearchThreat : public AIGoal
{
    DROVMARK_DECLARE_CLASS(AIGoalSearchThreat)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
};
