#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "core/object/ClassRegistration.h"

// Picks up the collectable the individual has reserved, standing within its box (its faces count as inside), through
// the body's collect goal; done when the body is done or the object has gone.
class AIActionCollectObject : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionCollectObject)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
};
