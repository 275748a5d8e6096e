#pragma once

#include "ai/agents/AIGoal.h"
#include "core/object/ClassRegistration.h"

// What an individual does when nothing else wants it: always band 9, below every goal with a reason.
class AIGoalIdle : public AIGoal
{
    DROVMARK_DECLARE_CLASS(AIGoalIdle)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
};
