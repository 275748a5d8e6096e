#pragma once

#include "ai/agents/AIGoalCommandActivated.h"
#include "core/object/ClassRegistration.h"

struct AIThreat;

// Takes cover: at once for an individual that can neither see nor hear, when it has been getting hit or under attack
// longer than the configured delays, when it cannot fight a confirmed threat, or when it has been exposed too long;
// also on a cmd_take_cover order. The three timers run only while the goal is evaluated; a successful cover plan
// resets them all. For 3 s after a failed plan it falls back to the calm band.
class AIGoalSurvival : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalSurvival)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    void Activate(AIAgent& agent, float time) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    int32_t AcceptsCommand(const AICommand& command) override;

    float mRetryDelay = 3.0f;
    float mExposedTimer = 0.0f;
    float mUnderAttackTimer = 0.0f;
    float mGettingHitTimer = 0.0f;

protected:
    // The individual's sight and hearing factors.
    virtual void GetPerceptionFactors(AIAgent& agent, float& sight, float& hearing);
    virtual bool CanFireAtWithAnyWeapon(AIAgent& agent, const AIThreat& threat);
    // The threat knowledge's exposed flag.
    virtual bool IsExposed(AIAgent& agent);
};
