/*
 * Each evaluation compares health and the reserve with the configured start and stop values,
 * updates one stored flag and turns that flag into a priority. Between the two thresholds the flag
 * keeps the value of the evaluation before.
 */
#include "ai/agents/goals/preservation/AIGoalHealSelf.h"

#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/config/AIIndividualConfig.h"

DROVMARK_DEFINE_CLASS(AIGoalHealSelf, AIGoal) {}

float AIGoalHealSelf::GetReplenishableRatio(AIAgent& agent)
{
    (void)agent;
    return 1.0f;
}

void AIGoalHealSelf::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    const AIConfigurationInForce inForce(agent);
    const AIIndividualConfig& configuration = inForce.Get();
    const float health = GetIndividualHealth(agent);
    const float reserve = GetReplenishableRatio(agent);
    // Both tests are strict: with a reserve of 1.0 and a start value of 1.0, 1.0 < 1.0 is false,
    // so the latch is not set however low health is.
    if (health < configuration.mHealStartHealth && reserve < configuration.mHealStartReplenishable)
    {
        mHealingWanted = true;
    }
    // The stop test comes second, so a stop value at or below the reserve wins over the start.
    if (reserve >= configuration.mHealStopReplenishable)
    {
        mHealingWanted = false;
    }
    mPriority = mHealingWanted ? GetPriorityBand(2, 0.0f) : GetPriorityBand(11, 0.0f);
}

void AIGoalHealSelf::Activate(AIAgent& agent, float time)
{
    AIGoal::Activate(agent, time);
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    // An agent that is not directable has no stealth state to ask, so it speaks.
    if (directable == nullptr || directable->GetStealth() != AIDirectableAgent::kStealthy)
    {
        SendIndividualMessage(agent, "msg_heal");
    }
}
