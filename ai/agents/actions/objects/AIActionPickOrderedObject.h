#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "core/object/ClassRegistration.h"

// Takes and reserves the object of the current cmd_use_ordered_object order with the order's use point, and makes
// the use point's middle the move target; fails when another holds the object or the use point's waypoint.
class AIActionPickOrderedObject : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionPickOrderedObject)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

protected:
    // Whether an entry other than the individual's own holds a claim on the waypoint.
    virtual bool IsWaypointClaimedByOther(AIAgent& agent, uint16_t waypoint);
};
