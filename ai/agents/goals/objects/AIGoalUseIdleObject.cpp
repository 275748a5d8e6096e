/*
 * Rates idling at an object through early exits whose order matters: a lost reservation beats
 * everything, a recent failure beats an order, and an order beats the calm search. Success draws a
 * new random interval, which Evaluate then measures from the last success to space out unordered
 * uses.
 */
#include "ai/agents/goals/objects/AIGoalUseIdleObject.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

DROVMARK_DEFINE_CLASS(AIGoalUseIdleObject, AIGoalUseSpecialObject) {}

bool AIGoalUseIdleObject::FindsFreeIdleObject(AIAgent& agent)
{
    (void)agent;
    return false;
}

void AIGoalUseIdleObject::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    // CheckReservation has already set the priority when it returns true.
    if (CheckReservation(agent))
    {
        return;
    }
    // For 3 s after a failure even an order is held back, so a failing plan is not retried at
    // once.
    if (slice.mTime - mFailedTime < 3.0f)
    {
        mPriority = GetPriorityBand(11, 0.0f);
        return;
    }
    if (AcceptsCurrentCommand(agent))
    {
        mPriority = EvaluateCommandPriority(agent);
        return;
    }
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    const bool calm = threats == nullptr || threats->GetAlertLevel() < AIThreatKnowledge::kLevelSuspected;
    if (calm && FindsFreeIdleObject(agent))
    {
        // With a success at 100 s and an interval of 20 s, band 10 applies until 120 s and band 9
        // from then on.
        mPriority = slice.mTime - mSucceededTime < mIdleInterval ? GetPriorityBand(10, 0.0f) : GetPriorityBand(9, 0.1f);
        return;
    }
    mPriority = GetPriorityBand(11, 0.0f);
}

void AIGoalUseIdleObject::OnPlanSucceeded(AIAgent& agent, float time)
{
    // For a value2 of 10 and an order read at 50 s, a success at 58 s leaves the order standing
    // and one at 63 s completes it.
    if (AcceptsCurrentCommand(agent) && time - mCommandTime > GetFrontCommand(agent)->mValue2)
    {
        (void)static_cast<AIDirectableAgent&>(agent).CompleteCurrentCommand();
    }
    AIManager* manager = AIManager::Get();
    const float r = manager != nullptr ? manager->Random("idle object interval") : 0.0f;
    // A random value of 0.5 gives 19 s; without a manager the interval is the minimum of 4 s.
    mIdleInterval = 4.0f + 30.0f * r;
    AIGoalUseSpecialObject::OnPlanSucceeded(agent, time);
}

int32_t AIGoalUseIdleObject::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kUseIdleObject ? 1 : 0;
}

void AIGoalUseIdleObject::ReadCommand(const AICommand& command, AIAgent& agent)
{
    (void)command;
    (void)agent;
    mCommandTime = AIIndividual::GetGameTime();
}
