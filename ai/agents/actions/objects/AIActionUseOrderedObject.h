#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "core/object/ClassRegistration.h"

// The two use steps: the body's use goal of the special object's kind gets the object (the idle use also the
// parameter its pick chose) and runs until it reports completion.
class AIActionUseOrderedObject : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionUseOrderedObject)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
};

class AIActionUseIdleObject : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionUseIdleObject)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
};
