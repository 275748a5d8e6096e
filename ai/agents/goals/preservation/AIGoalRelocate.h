#pragma once

#include "ai/agents/AIGoal.h"
#include "core/object/ClassRegistration.h"

// Changes position after the individual has stood within a metre of one spot for the "Relocate" "Time Out"; holds
// from its activation to the end of its plan, then gives the area of operation back to the individual's surroundings.
class AIGoalRelocate : public AIGoal
{
    DROVMARK_DECLARE_CLASS(AIGoalRelocate)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void Activate(AIAgent& agent, float time) override;
    void Deactivate(AIAgent& agent, float time) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    void OnPlanFailed(AIAgent& agent, float time) override;

    bool mRunning = false;

protected:
    // The threat knowledge's time within a metre of one spot.
    virtual float GetStationaryTime(AIAgent& agent);
};
