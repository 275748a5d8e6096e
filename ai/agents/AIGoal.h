#pragma once

#include "ai/agents/AIPlan.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class AIAgent;
struct AICommand;
struct AITimeSlice;

// Something an agent can want: each think every goal of the agent computes its priority (Evaluate), the agent keeps or
// switches its current goal (AIAgent::SelectGoal) and runs one step of the current goal's plan. Priorities lie in 13
// fixed bands (GetPriorityBand) so that goals of different kinds compare in a designed order; 0 never wins. The four
// times (-1000: never) let goals hold back after a failure or rest after a success. Main thread only.
class AIGoal : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIGoal)

public:
    static constexpr float kNever = -1000.0f;

    // Computes mPriority for this think.
    virtual void Evaluate(AIAgent& agent, const AITimeSlice& slice) = 0;
    // True when the current goal is to restart although nothing beats it (a newer command for it arrived).
    virtual bool WantsReactivation();
    // A command became the first of the agent's queue: true when this goal is interested.
    virtual bool OnCommand(AICommand& command, AIAgent& agent);
    virtual void Activate(AIAgent& agent, float time);
    virtual void Deactivate(AIAgent& agent, float time);
    virtual void OnPlanSucceeded(AIAgent& agent, float time);
    virtual void OnPlanFailed(AIAgent& agent, float time);

    // base[band] + position x width[band] x 0.9, position meant in 0..1; bands 13 and above (and negative ones) give 0.
    static float GetPriorityBand(int32_t band, float position);

    AIPlan mPlan;
    float mPriority = 0.0f;
    float mActivatedTime = kNever;
    float mDeactivatedTime = kNever;
    float mSucceededTime = kNever;
    float mFailedTime = kNever;
};
