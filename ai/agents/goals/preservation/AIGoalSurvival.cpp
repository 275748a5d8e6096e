/*
 * Each evaluation advances three timers from the alert level and the exposed flag, compares them
 * with the configured delays and takes the higher of the resulting band and any order's priority.
 * The timers live in the goal, so their values depend on every evaluation before. Loss of both
 * senses bypasses all of this, and a recent plan failure overrides its result last.
 */
#include "ai/agents/goals/preservation/AIGoalSurvival.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(AIGoalSurvival, AIGoalCommandActivated) {}

namespace
{

// A factor this small is no sense at all: the test looks at the exponent, so denormal-sized leftovers of a fade to
// zero count as zero while a merely tiny factor does not.
bool IsSenseless(float factor)
{
    // The bound is 2 to the power of -79, about 1.7e-24, so a factor of 0.001 still counts as a
    // sense.
    return std::fabs(factor) < std::ldexp(1.0f, -79);
}

} // namespace

void AIGoalSurvival::GetPerceptionFactors(AIAgent& agent, float& sight, float& hearing)
{
    // Full senses are the default, so an agent that is not an individual is never taken for
    // senseless.
    sight = 1.0f;
    hearing = 1.0f;
    if (auto* individual = RttiCast<AIIndividual>(&agent))
    {
        sight = individual->GetSightFactor();
        hearing = individual->GetHearingFactor();
    }
}

bool AIGoalSurvival::CanFireAtWithAnyWeapon(AIAgent& agent, const AIThreat& threat)
{
    return CanIndividualFireAtWithAnyWeapon(agent, threat, 0);
}

bool AIGoalSurvival::IsExposed(AIAgent& agent)
{
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    return threats != nullptr && threats->IsExposed();
}

void AIGoalSurvival::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    float sight = 1.0f;
    float hearing = 1.0f;
    GetPerceptionFactors(agent, sight, hearing);
    // Returning here leaves the timers as they stand and skips the retry delay, so a failed plan
    // does not hold a senseless individual back.
    if (IsSenseless(sight) && IsSenseless(hearing))
    {
        mPriority = GetPriorityBand(1, 0.0f);
        return;
    }
    const float off = GetPriorityBand(11, 0.0f);
    float p = off;
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    const int32_t level = threats != nullptr ? threats->GetAlertLevel() : AIThreatKnowledge::kLevelNoThreats;
    // The levels nest: being hit also counts as being under attack, so both timers run at the top.
    // Dropping back to under attack clears only the hit timer, and dropping to combat or lower
    // clears both.
    if (level <= AIThreatKnowledge::kLevelCombat)
    {
        mUnderAttackTimer = 0.0f;
        mGettingHitTimer = 0.0f;
    }
    else if (level == AIThreatKnowledge::kLevelUnderAttack)
    {
        mGettingHitTimer = 0.0f;
        mUnderAttackTimer += slice.mPeriod;
    }
    else
    {
        mUnderAttackTimer += slice.mPeriod;
        mGettingHitTimer += slice.mPeriod;
    }
    if (IsExposed(agent))
    {
        mExposedTimer += slice.mPeriod;
    }
    else
    {
        mExposedTimer = 0.0f;
    }
    // Stays true without a confirmed threat, so having nothing to fight is no reason for cover.
    // Only the first confirmed threat is tested.
    bool canFight = true;
    if (const AIThreat* first = threats != nullptr ? threats->NextConfirmedThreat(nullptr) : nullptr)
    {
        auto* directable = RttiCast<AIDirectableAgent>(&agent);
        canFight =
            directable != nullptr && directable->IsStealthEngageAllowed() && CanFireAtWithAnyWeapon(agent, *first);
    }
    const AIConfigurationInForce inForce(agent);
    const AIIndividualConfig& configuration = inForce.Get();
    // A negative delay switches its test off. The comparison is strict: with a delay of 0, a timer
    // at 0 does nothing, but one think of 0.1 s is enough.
    if (configuration.mGettingHitDelay >= 0.0f && mGettingHitTimer > configuration.mGettingHitDelay)
    {
        p = std::max(p, GetPriorityBand(2, 0.0f));
    }
    else if (configuration.mUnderAttackDelay >= 0.0f && mUnderAttackTimer > configuration.mUnderAttackDelay)
    {
        p = std::max(p, GetPriorityBand(2, 0.0f));
    }
    else if ((!canFight && level >= AIThreatKnowledge::kLevelConfirmed) ||
             (configuration.mExposedDelay >= 0.0f && mExposedTimer > configuration.mExposedDelay))
    {
        p = std::max(p, GetPriorityBand(8, 0.5f));
    }
    p = std::max(p, EvaluateCommandPriority(agent));
    // A failed cover plan holds even an order back for the retry delay.
    if (slice.mTime - mFailedTime <= mRetryDelay && p > off)
    {
        p = GetPriorityBand(10, 0.0f);
    }
    mPriority = p;
}

void AIGoalSurvival::Activate(AIAgent& agent, float time)
{
    AIGoalCommandActivated::Activate(agent, time);
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    // The line needs a squad of at least two to hear it. An agent that is not directable stays
    // silent here.
    if (threats != nullptr && threats->GetAlertLevel() >= AIThreatKnowledge::kLevelUnderAttack &&
        threats->GetSurprise() >= 0.5f && GetIndividualSquadSize(agent) >= 2 && directable != nullptr &&
        directable->GetStealth() != AIDirectableAgent::kStealthy)
    {
        SendIndividualMessage(agent, "msg_suppressed");
    }
}

void AIGoalSurvival::OnPlanSucceeded(AIAgent& agent, float time)
{
    AIGoalCommandActivated::OnPlanSucceeded(agent, time);
    // An attack that goes on must outlast its whole delay again before it calls for cover.
    mExposedTimer = 0.0f;
    mUnderAttackTimer = 0.0f;
    mGettingHitTimer = 0.0f;
}

int32_t AIGoalSurvival::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kTakeCover ? 1 : 0;
}
