#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

// Carries out cmd_move_to and cmd_move_up: on activation the move target becomes the order's first marker; a
// plan that failed holds the goal down for five seconds; success says "msg_in_position", tells the mission script
// (outside a squad) and completes the order.
class AIGoalMoveToPosition : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalMoveToPosition)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void Activate(AIAgent& agent, float time) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;
};
