#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "core/object/ClassRegistration.h"

// Waits in the idle body goal for a drawn time: the long idle time while the individual knows of no threat, the short
// one otherwise, the alert level read once when the step starts.
class AIActionIdle : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionIdle)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

    float mRemainingTime = 0.0f;
};
