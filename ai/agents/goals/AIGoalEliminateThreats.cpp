/*
 * Rates a fight against the threats the individual can hit, and holds that wish down for a while
 * after a failed plan. Evaluate starts from the off value (band 11), gathers the shortest time out
 * of sight and the shortest distance over the threats that count, picks a band from them and
 * scales it by a recovery factor. OnPlanFailed and Activate feed that factor through
 * mFailedWeapon: the one stores the weapon in hand, the other clears it.
 */
#include "ai/agents/goals/AIGoalEliminateThreats.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

#include <algorithm>
#include <limits>

DROVMARK_DEFINE_CLASS(AIGoalEliminateThreats, AIGoalCommandActivated) {}

namespace
{

const AIBodyWeaponFacet* WeaponsOf(AIAgent& agent)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    const AIBodyInterface* body = container != nullptr ? container->GetBody() : nullptr;
    return body != nullptr ? body->GetWeaponFacet() : nullptr;
}

} // namespace

bool AIGoalEliminateThreats::CanEngage(AIAgent& agent, const AIThreat& threat)
{
    return CanIndividualFireAtWithAnyWeapon(agent, threat, 0);
}

void AIGoalEliminateThreats::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    const float off = GetPriorityBand(11, 0.0f);
    mPriority = off;
    const bool ordered = AcceptsCurrentCommand(agent);
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    if (threats == nullptr || threats->NextConfirmedThreat(nullptr) == nullptr || directable == nullptr ||
        !directable->IsStealthEngageAllowed())
    {
        return;
    }
    const Vector3 position = GetIndividualPosition(agent);
    bool found = false;
    float minOut = std::numeric_limits<float>::max();
    float minDistance2 = std::numeric_limits<float>::max();
    for (const AIThreat* threat = threats->NextConfirmedThreat(nullptr); threat != nullptr;
         threat = threats->NextConfirmedThreat(threat))
    {
        // The negated comparison skips a capability of 1 or more, and a NaN as well.
        if (!CanEngage(agent, *threat) ||
            !(threat->mObject.Answers().GetDefensiveCapability(threat->mObject.mObject) < 1.0f))
        {
            continue;
        }
        found = true;
        // The two minima may come from different threats: one in sight at 30 m and one lost at 5 m
        // give 0 s and 25 square metres.
        minOut = std::min(minOut, threat->IsInSight() ? 0.0f : threat->mTimeOutOfSight);
        minDistance2 = std::min(minDistance2, (threat->mLastSeenPosition - position).LengthSquared());
    }
    if (!found)
    {
        return;
    }
    const AIConfigurationInForce inForce(agent);
    const AIIndividualConfig& configuration = inForce.Get();
    float p = off;
    if (threats->GetAlertLevel() >= AIThreatKnowledge::kLevelConfirmed && minOut <= configuration.mLostTime)
    {
        const float near = configuration.mNearDistance;
        p = minDistance2 < near * near ? GetPriorityBand(2, 0.0f) : GetPriorityBand(7, 0.0f);
    }
    // An order can raise the priority but not stand in for a target: with nothing found, the
    // method has already returned.
    if (ordered)
    {
        p = std::max(p, EvaluateCommandPriority(agent));
    }
    const AIBodyWeaponFacet* weapons = WeaponsOf(agent);
    float f = 1.0f;
    // The time since the failure matters only while the same weapon is in hand; with another one f
    // starts at 1. Two seconds after a failure f is 0.4, or 0.5 once the last success is more than
    // 3 s old.
    if (weapons != nullptr && weapons->GetCurrentWeapon() == mFailedWeapon)
    {
        f = (slice.mTime - mFailedTime) * 0.2f;
    }
    if (slice.mTime - mSucceededTime > 3.0f)
    {
        f += 0.1f;
    }
    mPriority = p * std::clamp(f, 0.0f, 1.0f);
}

void AIGoalEliminateThreats::Activate(AIAgent& agent, float time)
{
    AIGoalCommandActivated::Activate(agent, time);
    mFailedWeapon = nullptr;
}

void AIGoalEliminateThreats::OnPlanFailed(AIAgent& agent, float time)
{
    AIGoalCommandActivated::OnPlanFailed(agent, time);
    const AIBodyWeaponFacet* weapons = WeaponsOf(agent);
    mFailedWeapon = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
}

int32_t AIGoalEliminateThreats::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kEngage ? 1 : 0;
}
