#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

class AISpecialObject;

// The base of the goals that use a special object the plan's pick steps reserve for the individual. Every end of a
// plan, and the goal's deactivation, lets the object go unless the individual is still on it (mounting or mounted
// with its reservation).
class AIGoalUseSpecialObject : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalUseSpecialObject)

public:
    void Deactivate(AIAgent& agent, float time) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    void OnPlanFailed(AIAgent& agent, float time) override;

    // While this goal runs, an individual that has lost its object or the object's reservation drops to nothing
    // (true, priority set); otherwise false and the priority is left alone.
    bool CheckReservation(AIAgent& agent);
    void ReleaseObject(AIAgent& agent);

    // The individual's special object, or null (also for an agent that is no individual).
    static AISpecialObject* GetHeldObject(AIAgent& agent);
};
