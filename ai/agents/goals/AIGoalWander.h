#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

// Wanders between the individual's wander markers: on a cmd_wander order, as the calm default (0.1, a tie with idling
// that goal order decides) while "Wander" "Wait Time" is negative, or, with a wait time of 0 or more, as the search
// once every confirmed threat has been out of sight that long. The area of operation goes back to the individual's
// surroundings whenever the goal stops or a plan ends.
class AIGoalWander : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalWander)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void Deactivate(AIAgent& agent, float time) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    void OnPlanFailed(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;
    void ReadCommand(const AICommand& command, AIAgent& agent) override;

    // The markers of the last cmd_wander order read; the directable agent keeps no wander markers of its own yet.
    int32_t mWanderMarkerCount = 0;

protected:
    virtual bool HasWanderMarkers(AIAgent& agent);
};
