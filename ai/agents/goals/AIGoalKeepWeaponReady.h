#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

struct AIThreat;

// Reloads before the rounds run out: the emptier the clips that can be refilled (in combat on a target only the
// weapon in hand counts), the higher, from the configuration's "Low Ammo" down; an empty clip gives band 5 at
// half way. Cover raises the wish, a confirmed threat within 8 m lowers it. A cmd_ready_weapon order asks for it too
// and is completed by a plan that succeeds.
class AIGoalKeepWeaponReady : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalKeepWeaponReady)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void Activate(AIAgent& agent, float time) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;

protected:
    // The individual's fire test at its current target (mode 0, not strict).
    virtual bool CanFireAtTarget(AIAgent& agent, const AIThreat& target);
};
