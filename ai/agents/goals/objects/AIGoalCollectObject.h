#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

struct AICollectableChoice;

// Fetches a collectable: on a cmd_collect_object order, or whenever the collectable search finds one the individual
// needs, high when the need is urgent.
class AIGoalCollectObject : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalCollectObject)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    int32_t AcceptsCommand(const AICommand& command) override;

protected:
    virtual AICollectableChoice FindObject(AIAgent& agent);
};
