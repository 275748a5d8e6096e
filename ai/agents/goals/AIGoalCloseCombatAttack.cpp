/*
 * Rates how urgently an agent should fight at close quarters. Evaluate starts from the off
 * priority and raises it only if its gates pass: recent failure and stealth first, then orders,
 * then rest, time limit and the threat's distance.
 */
#include "ai/agents/goals/AIGoalCloseCombatAttack.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

DROVMARK_DEFINE_CLASS(AIGoalCloseCombatAttack, AIGoalCommandActivated) {}

namespace
{

// A close combat that just failed, or that ran or just stopped, is judged for this long.
constexpr float kRecentTime = 3.0f;

} // namespace

bool AIGoalCloseCombatAttack::CanFireWithAnyWeapon(AIAgent& agent, const AIThreat& threat)
{
    return CanIndividualFireAtWithAnyWeapon(agent, threat, 0);
}

bool AIGoalCloseCombatAttack::CanFireStrictly(AIAgent& agent, const AIThreat& threat)
{
    return CanIndividualFireAt(agent, threat, 0, true);
}

void AIGoalCloseCombatAttack::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    const float off = GetPriorityBand(11, 0.0f);
    const float now = slice.mTime;
    mPriority = off;
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    // Outranks even an order: after a failure at 10.0, an evaluation at 12.5 stays off.
    if (now - mFailedTime < kRecentTime || directable == nullptr || !directable->IsStealthEngageAllowed())
    {
        return;
    }
    // An accepted order skips the rest, duration and threat tests below.
    if (AcceptsCurrentCommand(agent))
    {
        mPriority = EvaluateCommandPriority(agent);
        return;
    }
    if (mRestTimer > 0.0f)
    {
        // Runs down only on evaluations that get this far. A rest of 1.0 with a period of 0.4
        // blocks two of them, and the third goes on.
        mRestTimer -= slice.mPeriod;
        if (mRestTimer > 0.0f)
        {
            return;
        }
    }
    const AIConfigurationInForce inForce(agent);
    const AIIndividualConfig& configuration = inForce.Get();
    // A negative duration means no limit.
    if (agent.GetCurrentGoal() == this && configuration.mCloseCombatDuration >= 0.0f &&
        now - mActivatedTime > configuration.mCloseCombatDuration)
    {
        mRestTimer = configuration.mCloseCombatTimeout;
        return;
    }
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    const AIThreat* threat = threats != nullptr ? threats->NextConfirmedThreat(nullptr) : nullptr;
    if (threat == nullptr || !(threat->mSightLevel > 0.0f))
    {
        return;
    }
    const Vector3 at = threat->mObject.Answers().GetPosition(threat->mObject.mObject);
    const float d = (at - GetIndividualPosition(agent)).Length();
    const float strike = GetPriorityBand(2, 0.99f);
    // Shortly after activation the lose distances replace the panic and scare distances, so a
    // threat stepping back slightly need not end the fight at once.
    if (now - mActivatedTime < kRecentTime)
    {
        if (CanFireWithAnyWeapon(agent, *threat) && d > configuration.mLoseDistanceA)
        {
            return;
        }
        if (d > configuration.mLoseDistanceB)
        {
            return;
        }
        mPriority = strike;
        return;
    }
    // Inside the panic distance the ability to fire does not matter; between panic and scare it
    // rules the goal out.
    if (d < configuration.mPanicDistance)
    {
        mPriority = strike;
    }
    else if (d < configuration.mScareDistance && !CanFireStrictly(agent, *threat))
    {
        mPriority = GetPriorityBand(2, 0.0f);
    }
}

void AIGoalCloseCombatAttack::ReadCommand(const AICommand& command, AIAgent& agent)
{
    (void)agent;
    if (command.mType == AICommand::kCloseCombatAttack)
    {
        // Ends any rest, so none is left over once the order no longer applies.
        mRestTimer = -1.0f;
    }
}

int32_t AIGoalCloseCombatAttack::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kCloseCombatAttack ? 1 : 0;
}
