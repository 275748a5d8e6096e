#pragma once

#include "ai/agents/AIGoal.h"
#include "core/object/ClassRegistration.h"

// Leaves a danger area (a grenade about to go off, a blast) while the individual knows itself inside one; after a
// failed flight it waits 5 s before it tries again.
class AIGoalFleeDangerArea : public AIGoal
{
    DROVMARK_DECLARE_CLASS(AIGoalFleeDangerArea)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;

protected:
    // The threat knowledge's danger-area flag.
    virtual bool IsInsideDangerArea(AIAgent& agent);
};
