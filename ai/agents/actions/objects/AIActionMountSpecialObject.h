#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "core/object/ClassRegistration.h"

// Mounting and leaving the special object the individual holds (a gun, a peek position): mounting needs the
// reservation and the individual inside the use point's box (faces included) and lasts until the object reports
// mounted; leaving unmounts while the object is occupied and lets the reservation go once it is vacant.
class AIActionMountSpecialObject : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionMountSpecialObject)

public:
    static constexpr int32_t kStart = 0;
    static constexpr int32_t kMounting = 1;
    static constexpr int32_t kFinished = 2;

    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

    int32_t mState = kStart;
};

class AIActionUnmountSpecialObject : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionUnmountSpecialObject)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

    int32_t mState = AIActionMountSpecialObject::kStart;
};
