#pragma once

#include "ai/agents/goals/objects/AIGoalUseSpecialObject.h"

// Idles at an idle object while calm: just above plain idling (0.109) when a free one is found and the last use lies
// a random interval of 4 to 34 s back, at the calm band in between; on a cmd_use_idle_object order, which lasts at
// least its value2 seconds (the plan repeats until a success comes after that time).
class AIGoalUseIdleObject : public AIGoalUseSpecialObject
{
    DROVMARK_DECLARE_CLASS(AIGoalUseIdleObject)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;
    void ReadCommand(const AICommand& command, AIAgent& agent) override;

    float mCommandTime = -1000.0f;
    float mIdleInterval = 0.0f;

protected:
    // Whether the idle-object search of the pick steps finds a free idle object; that search comes with the idle
    // pick, so until then none is found.
    virtual bool FindsFreeIdleObject(AIAgent& agent);
};
