#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

// Carries out a cmd_talk order at the order's priority (band 0 without one of its own); a plan that succeeds
// completes the order when it became current no later than this goal started.
class AIGoalTalk : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalTalk)

public:
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;
    float CommandPriority(const AIDirectableAgent& agent) override;
};
