/*
 * Ties a goal's priority and parameters to the first command in the agent's queue. OnCommand flags
 * a restart if the goal is already running, Evaluate turns the first command into a priority, and
 * Activate clears the flag and reads a command that started since the last activation. The custom
 * goal may also complete the command when its plan ends.
 */
#include "ai/agents/AIGoalCommandActivated.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AIGoalCommandActivated, AIGoal) {}
DROVMARK_DEFINE_CLASS(AIGoalCustom, AIGoalCommandActivated) {}

namespace
{

AIDirectableAgent* Directable(AIAgent& agent)
{
    return RttiCast<AIDirectableAgent>(&agent);
}

} // namespace

void AIGoalCommandActivated::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    mPriority = EvaluateCommandPriority(agent);
}

bool AIGoalCommandActivated::AcceptsCurrentCommand(AIAgent& agent)
{
    AIDirectableAgent* directable = Directable(agent);
    const AICommand* current = directable != nullptr ? directable->GetCurrentCommand() : nullptr;
    return current != nullptr && AcceptsCommand(*current) > 0;
}

float AIGoalCommandActivated::EvaluateCommandPriority(AIAgent& agent)
{
    const float off = GetPriorityBand(11, 0.0f);
    if (!AcceptsCurrentCommand(agent))
    {
        return off;
    }
    // Neither the cast nor the command can be null here: AcceptsCurrentCommand is true only for a
    // directable agent with a queued command.
    const AIDirectableAgent& directable = *Directable(agent);
    const float priority = directable.GetCurrentCommand()->mPriority;
    // A command priority of 0.95 is used as it stands; 0 or less falls back to CommandPriority.
    return priority > off ? priority : CommandPriority(directable);
}

bool AIGoalCommandActivated::OnCommand(AICommand& command, AIAgent& agent)
{
    if (AcceptsCommand(command) <= 0)
    {
        return false;
    }
    mReactivate = agent.GetCurrentGoal() == this;
    return true;
}

void AIGoalCommandActivated::Activate(AIAgent& agent, float time)
{
    mReactivate = false;
    AIDirectableAgent* directable = Directable(agent);
    // With a command started at 12, a goal last activated at 10 reads it; if that happens at 13,
    // the next activation finds 13 > 12 and skips it.
    if (directable != nullptr && directable->GetCurrentCommand() != nullptr &&
        mActivatedTime <= directable->GetCommandStartTime() && AcceptsCurrentCommand(agent))
    {
        // A copy: reading it may queue or complete commands.
        const AICommand command = *directable->GetCurrentCommand();
        ReadCommand(command, agent);
    }
    // Must stay last, because it overwrites the mActivatedTime tested above.
    AIGoal::Activate(agent, time);
}

void AIGoalCommandActivated::ReadCommand(const AICommand& command, AIAgent& agent)
{
    (void)command;
    (void)agent;
}

float AIGoalCommandActivated::CommandPriority(const AIDirectableAgent& agent)
{
    (void)agent;
    return GetPriorityBand(4, 0.0f);
}

int32_t AIGoalCustom::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kCustom ? 1 : 0;
}

void AIGoalCustom::CompleteIfAsked(AIAgent& agent)
{
    // The queue may have changed while the plan ran, so the first command must still be a custom
    // one before its flag counts.
    if (AcceptsCurrentCommand(agent) && Directable(agent)->GetCurrentCommand()->mCompleteOnEnd)
    {
        (void)Directable(agent)->CompleteCurrentCommand();
    }
}

void AIGoalCustom::OnPlanSucceeded(AIAgent& agent, float time)
{
    CompleteIfAsked(agent);
    AIGoal::OnPlanSucceeded(agent, time);
}

void AIGoalCustom::OnPlanFailed(AIAgent& agent, float time)
{
    CompleteIfAsked(agent);
    AIGoal::OnPlanFailed(agent, time);
}
