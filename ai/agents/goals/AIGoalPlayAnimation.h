#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

// Carries out a cmd_play_animation order at the order's priority (band 0 without one of its own); a plan that
// succeeds completes the order.
class AIGoalPlayAnimation : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalPlayAnimation)

public:
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;
    float CommandPriority(const AIDirectableAgent& agent) override;
};
