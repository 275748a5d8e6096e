#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

// The second carrier of a flee order (cmd_flee): it holds the order's priority (1.0 when the order has none) for the
// order's duration (its value2, seconds), counted down every think, then drops to nothing. It says nothing and leaves
// completing the order to others.
class AIGoalFleeSquad : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalFleeSquad)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    bool OnCommand(AICommand& command, AIAgent& agent) override;
    int32_t AcceptsCommand(const AICommand& command) override;
    float CommandPriority(const AIDirectableAgent& agent) override;

    float mFleeTimer = -1.0f;
};
