#pragma once

#include "ai/agents/AIGoal.h"
#include "core/object/ClassRegistration.h"

#include <cstdint>

class AIDirectableAgent;
struct AICommand;

// A goal that an order switches on: it rises to the priority of the current command when it carries that command out
// (the command's own priority when above 0, else its CommandPriority), reads the command's parameters when it is
// activated for it, and asks to restart when a newer command it accepts arrives while it runs. It reads the queue of
// a directable agent; for any other agent it never applies. Main thread only.
class AIGoalCommandActivated : public AIGoal
{
    DROVMARK_DECLARE_CLASS(AIGoalCommandActivated)

public:
    void Evaluate(AIAgent& agent, const AITimeSlice& slice) override;
    bool WantsReactivation() override { return mReactivate; }
    bool OnCommand(AICommand& command, AIAgent& agent) override;
    void Activate(AIAgent& agent, float time) override;

    // Positive when this goal carries out the command.
    virtual int32_t AcceptsCommand(const AICommand& command) = 0;
    // The goal takes its parameters from the command; nothing here.
    virtual void ReadCommand(const AICommand& command, AIAgent& agent);
    // The priority a command without its own takes: band 4 at 0 (0.7).
    virtual float CommandPriority(const AIDirectableAgent& agent);

    // The agent's queue is not empty and its first command is one this goal accepts.
    bool AcceptsCurrentCommand(AIAgent& agent);
    float EvaluateCommandPriority(AIAgent& agent);

    bool mReactivate = false;
};

// The goal of scripted custom orders (cmd_custom): when its plan ends it completes the command if the command says
// so; otherwise the command stays current and the plan runs again. It sends no script event.
class AIGoalCustom : public AIGoalCommandActivated
{
    DROVMARK_DECLARE_CLASS(AIGoalCustom)

public:
    int32_t AcceptsCommand(const AICommand& command) override;
    void OnPlanSucceeded(AIAgent& agent, float time) override;
    void OnPlanFailed(AIAgent& agent, float time) override;

private:
    void CompleteIfAsked(AIAgent& agent);
};
