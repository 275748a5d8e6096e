#pragma once

#include "ai/agents/goals/objects/AIGoalUseSpecialObject.h"

// Carries out a cmd_use_ordered_object order. The object counts as used once the individual holds its reservation
// and it is being mounted or mounted; from then on a failure or deactivation also completes the order, while before
// it only a plan success does.
class AIGoalUseOrderedObject : public AIGoalUseSpecialObject
{
    DROVMARK_DECLARE_CLASS(AIGoalUseOrderedObject)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void Deactivate(AIAgent& agent, float time) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    void OnPlanFailed(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;
    void ReadCommand(const AICommand& command, AIAgent& agent) override;

    void UpdateUsed(AIAgent& agent);

    bool mUsed = false;

private:
    void EndUsed(AIAgent& agent);
};
