#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

struct AIThreat;

// Goes hand to hand with a threat in sight that comes too close: at once within the "Panic Distance", within the
// "Scare Distance" when the weapon in hand cannot be used on it; once running it holds until the threat gets past the
// lose distances, and after running its "Duration" it rests for "Timeout" seconds. A cmd_closecombat_attack order
// clears the rest.
class AIGoalCloseCombatAttack : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalCloseCombatAttack)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void ReadCommand(const AICommand& command, AIAgent& agent) override;
    int32_t AcceptsCommand(const AICommand& command) override;

    float mRestTimer = -1.0f;

protected:
    // The individual's fire tests (mode 0): with any weapon, and with the weapon in hand, range enforced.
    virtual bool CanFireWithAnyWeapon(AIAgent& agent, const AIThreat& threat);
    virtual bool CanFireStrictly(AIAgent& agent, const AIThreat& threat);
};
