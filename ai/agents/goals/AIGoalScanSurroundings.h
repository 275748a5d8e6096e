#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

// Looks around: band 8 once anything is suspected, band 10 when calm; a cmd_watch order decides while the alert
// level stays below 4, until a confirmed threat heads the ranking.
class AIGoalScanSurroundings : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalScanSurroundings)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    int32_t AcceptsCommand(const AICommand& command) override;
};
