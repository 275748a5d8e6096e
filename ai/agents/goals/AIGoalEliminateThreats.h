#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

class AIWeaponInterface;
struct AIThreat;

// Fights the confirmed threats the individual can bring a weapon to bear on: band 2 for one within the "Near
// Distance", band 7 otherwise, from alert level 3 on and while one was in sight within the "Lost Time". A plan that
// failed with the weapon still in hand holds the goal down for five seconds, so that another goal can change
// something first. A cmd_engage order asks for it too.
class AIGoalEliminateThreats : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalEliminateThreats)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void Activate(AIAgent& agent, float time) override;
    void OnPlanFailed(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;

    // Only its identity is kept: the weapon may be gone by the time it is compared.
    const AIWeaponInterface* mFailedWeapon = nullptr;

protected:
    // The individual's test that some weapon can be brought to bear on the threat (mode 0).
    virtual bool CanEngage(AIAgent& agent, const AIThreat& threat);
};
