#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

// Carries out a cmd_patrol order while the individual is calm (alert level below 3). Every plan that ends tells the
// mission script (the goal's class name with "Complete"); a plan that succeeds completes the order when it asks for
// that. The area of operation goes back to the individual's surroundings whenever the goal stops or a plan ends.
class AIGoalPatrol : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalPatrol)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void Activate(AIAgent& agent, float time) override;
    void Deactivate(AIAgent& agent, float time) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    void OnPlanFailed(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;

    bool mRunning = false;
    // The directable agent keeps no index into the order's markers yet: the patrol counts none passed.
    int32_t mPatrolIndex = -1;
};
