/*
 * Starts the idle body goal, draws a waiting time that depends on the alert level, and counts it
 * down by the length of each update.
 */
#include "ai/agents/actions/AIActionIdle.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIActionScan.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

DROVMARK_DEFINE_CLASS(AIActionIdle, AIIndividualAction) {}

int32_t AIActionIdle::Init(AIAgent& agent, float time)
{
    (void)time;
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    // A body that was given no idle goal cannot idle; waiting without one would leave the body doing nothing at all.
    if (container == nullptr || container->FindGoal<AIBodyGoalIdle>() == nullptr)
    {
        return kFailed;
    }
    // Without threat knowledge the individual does not count as calm and gets the short time.
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    const bool calm = threats != nullptr && threats->GetAlertLevel() == AIThreatKnowledge::kLevelNoThreats;
    const AIConfigurationInForce configuration(agent);
    const AIIndividualConfig& config = configuration.Get();
    // Drawn only after the goal check, so a start that fails uses up no random number.
    const float r = AIActionScan::Draw("AIActionIdle time");
    // With a long idle time of 4, a range of 2 and a draw of 0.5, a calm individual waits 5.
    mRemainingTime = calm ? config.mLongIdleTime + r * config.mLongIdleTimeRange
                          : config.mShortIdleTime + r * config.mShortIdleTimeRange;
    container->SetGoal<AIBodyGoalIdle>(kMainSlot);
    return kRunning;
}

int32_t AIActionIdle::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)agent;
    mRemainingTime -= slice.mPeriod;
    return mRemainingTime <= 0.0f ? kDone : kRunning;
}
