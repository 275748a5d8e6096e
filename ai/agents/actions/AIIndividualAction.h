#pragma once

#include "ai/agents/AIAction.h"
#include "core/object/ClassRegistration.h"

class AIAgent;

// The base of every step an individual's plans run. A step posts its main body goal in slot 3 and those that run
// beside it in slots 4 to 6; ending, however it ends, empties those four slots so that no aim, attack or move goal
// outlives the step that asked for it. Main thread only.
class AIIndividualAction : public AIAction
{
    DROVMARK_DECLARE_CLASS(AIIndividualAction)

public:
    static constexpr int32_t kMainSlot = 3;
    static constexpr int32_t kLastStepSlot = 6;

    void OnAbort(AIAgent& agent, float time) override;
    void OnFinish(AIAgent& agent, float time) override;

    // Empties slots 3 to 6 of the agent's body-goal container; nothing for an agent without one.
    static void ClearStepSlots(AIAgent& agent);
};
