#pragma once

#include "ai/agents/goals/objects/AIGoalUseSpecialObject.h"

class AISpecialObject;

// Mans an emplaced weapon: on a cmd_use_emplaced_weapon order naming one, or in combat when a free weapon is found;
// above the elimination's bands so that a manned gun keeps its user. Once another individual holds the weapon the
// running goal drops to its floor, and for 5 s after a failure it stays at the calm band at most.
class AIGoalUseEmplacedWeapon : public AIGoalUseSpecialObject
{
    DROVMARK_DECLARE_CLASS(AIGoalUseEmplacedWeapon)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    int32_t AcceptsCommand(const AICommand& command) override;

    // The object exists and nobody else holds it.
    static bool IsAvailable(AISpecialObject* object, AIAgent& agent);

protected:
    // Whether the emplaced-weapon search of the pick steps finds a weapon for the individual; that search comes with
    // the emplaced-weapon steps, so until then none is found.
    virtual bool FindsEmplacedWeapon(AIAgent& agent);
};
