#pragma once

#include "ai/agents/AIGoal.h"
#include "core/object/ClassRegistration.h"

// Heals once health and the replenishable reserve have both dropped below their start values, and keeps wanting to
// until the reserve is back at the "Stop Replenishable" value (a latch: rising health alone does not end it). Says
// "msg_heal" as it starts unless the individual is stealthy.
class AIGoalHealSelf : public AIGoal
{
    DROVMARK_DECLARE_CLASS(AIGoalHealSelf)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void Activate(AIAgent& agent, float time) override;

    bool mHealingWanted = false;

protected:
    // The share of the own actor's replenishable reserve that is left. The AI's view of its actor offers no reserve
    // yet, so it is full: with the default start value (1.0) no healing starts.
    virtual float GetReplenishableRatio(AIAgent& agent);
};
