#pragma once

#include "ai/agents/AIGoal.h"
#include "core/object/ClassRegistration.h"

struct AIThreat;

// Goes after a threat lost from sight, alone (outside a squad) and armed for the fighting distance: in the window
// between the "Pursue" "Wait Time" and that time plus the "Pursue Time", or at once once the threat is believed
// beyond the fighting distance and the wait has passed since the last plan. Only bodies that move freely pursue.
// Every end of the goal or of its plan gives the area of operation back to the individual's surroundings.
class AIGoalPursueThreat : public AIGoal
{
    DROVMARK_DECLARE_CLASS(AIGoalPursueThreat)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void Deactivate(AIAgent& agent, float time) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    void OnPlanFailed(AIAgent& agent, float time) override;

protected:
    // True when a weapon of the set that has ammunition reaches the middle of the fighting distance and its
    // preference rates it there; with a degenerate range or no such weapon, whether any weapon can fire at the threat.
    virtual bool CanFightAtDistance(AIAgent& agent, const AIThreat& threat, float now);
    virtual bool CanFireAtWithAnyWeapon(AIAgent& agent, const AIThreat& threat);
};
