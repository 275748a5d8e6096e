#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

// Carries out the attack-marker order (type 10) at the command priority; a plan that succeeds completes it.
class AIGoalAttackMarker : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalAttackMarker)

public:
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;
};
