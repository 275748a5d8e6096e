#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

// Puts fire on confirmed threats that all hide: none seen now, none believed within about 2.2 m, a loaded weapon,
// alert level 3 on, engagement allowed. A cmd_suppress order makes its target a confirmed threat and ends with the
// plan (a success only after the order ran 5 s).
class AIGoalSuppressThreats : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalSuppressThreats)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void ReadCommand(const AICommand& command, AIAgent& agent) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    void OnPlanFailed(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;

    // Some weapon of the body is not out of ammunition and has rounds in its clip.
    static bool HasLoadedWeapon(AIAgent& agent);
};
