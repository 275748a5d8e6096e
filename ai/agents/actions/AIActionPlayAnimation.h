#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "core/object/ClassRegistration.h"

// Plays the animation a play-animation order names (its text, with its second value as the time value) through the
// play-animation body goal, until the goal reports the animation's end.
class AIActionPlayAnimation : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionPlayAnimation)

public:
    // The goal's kind for an animation named by the order.
    static constexpr int32_t kNamedAnimation = 2;

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
};
