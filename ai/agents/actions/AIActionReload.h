#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "core/object/ClassRegistration.h"

struct AIThreat;

// Reloads the weapon in hand through the weapon-load body goal while the eyes follow the threat that matters most.
// Nothing to reload (a full clip, no spare rounds) ends the step at once; a load that takes longer than 6 s fails it.
class AIActionReload : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionReload)

public:
    static constexpr float kLoadLimit = 6.0f;
    static constexpr float kLookTolerance = 0.5f;
    // The look goal runs beside the load in the slot after the main one.
    static constexpr int32_t kLookSlot = 4;

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

    // The threat to keep an eye on: one seen now scores 1000, one whose last seen place the weapon in hand reaches
    // 500 more; the best positive score, the first in ranking order on ties. Null when none scores.
    static AIThreat* ChooseWatchedThreat(AIAgent& agent);

    float mDeadline = 0.0f;
};
