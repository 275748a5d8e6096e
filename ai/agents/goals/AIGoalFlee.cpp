/*
 * Keeps a flee order running on a timer: ReadCommand loads it, Evaluate runs it down while the
 * goal is current, and Deactivate completes the order.
 */
#include "ai/agents/goals/AIGoalFlee.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"

DROVMARK_DEFINE_CLASS(AIGoalFlee, AIGoalCommandActivated) {}

void AIGoalFlee::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    if (!AcceptsCurrentCommand(agent))
    {
        mPriority = GetPriorityBand(11, 0.0f);
        return;
    }
    if (agent.GetCurrentGoal() == this)
    {
        // Tested before the subtraction: 1.0 s with a 0.4 s period goes to 0.6, 0.2 and -0.2, and
        // the fourth evaluation drops the goal.
        if (mFleeTimer <= 0.0f)
        {
            mPriority = GetPriorityBand(11, 0.0f);
            return;
        }
        mFleeTimer -= slice.mPeriod;
    }
    mPriority = EvaluateCommandPriority(agent);
}

void AIGoalFlee::Activate(AIAgent& agent, float time)
{
    AIGoalCommandActivated::Activate(agent, time);
    SendIndividualMessage(agent, "msg_flee_start");
}

void AIGoalFlee::Deactivate(AIAgent& agent, float time)
{
    AIGoalCommandActivated::Deactivate(agent, time);
    // The timer is not consulted, so a flee order interrupted with time left is completed too.
    if (AcceptsCurrentCommand(agent))
    {
        (void)static_cast<AIDirectableAgent&>(agent).CompleteCurrentCommand();
    }
}

int32_t AIGoalFlee::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kFlee ? 1 : 0;
}

void AIGoalFlee::ReadCommand(const AICommand& command, AIAgent& agent)
{
    (void)agent;
    mFleeTimer = command.mValue2;
}

float AIGoalFlee::CommandPriority(const AIDirectableAgent& agent)
{
    (void)agent;
    return GetPriorityBand(1, 0.8f);
}
