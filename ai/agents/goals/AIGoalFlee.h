#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

// A flee order (cmd_flee) makes the individual flee for the order's duration (its value2, seconds), counted down by
// the think period while the goal is current; then the goal drops to nothing and its deactivation completes the
// order. Says "msg_flee_start" whenever it starts.
class AIGoalFlee : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalFlee)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void Activate(AIAgent& agent, float time) override;
    void Deactivate(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;
    void ReadCommand(const AICommand& command, AIAgent& agent) override;
    float CommandPriority(const AIDirectableAgent& agent) override;

    float mFleeTimer = -1.0f;
};
