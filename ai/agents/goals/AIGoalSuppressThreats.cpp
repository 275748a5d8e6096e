/*
 * Scores suppression from two sources, the threat picture and a standing order, and keeps the
 * higher one before damping it for a recent failure. ReadCommand feeds an order's target into the
 * same threat knowledge that Evaluate walks, so an ordered target also counts in the unordered
 * rating. The two plan hooks decide when the order is finished, and they do so before handing over
 * to the base class.
 */
#include "ai/agents/goals/AIGoalSuppressThreats.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/actions/AIWeaponChoice.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

#include <algorithm>

DROVMARK_DEFINE_CLASS(AIGoalSuppressThreats, AIGoalCommandActivated) {}

namespace
{

// A threat believed closer than this (squared) is no target for suppression.
constexpr float kNearEstimateSquared = 5.0f;
// A suppression order counts as carried out once it has run this long.
constexpr float kOrderRunTime = 5.0f;

bool IsSuppressOrder(AIAgent& agent)
{
    // OnPlanFailed casts the agent to AIDirectableAgent on the strength of this result, so a
    // non-null front command must imply a directable agent.
    const AICommand* order = GetFrontCommand(agent);
    return order != nullptr && order->mType == AICommand::kSuppress;
}

} // namespace

bool AIGoalSuppressThreats::HasLoadedWeapon(AIAgent& agent)
{
    // A missing container, body or weapon facet turns the next pointer null as well, so one test
    // after the chain covers all three and answers false.
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    const AIBodyInterface* body = container != nullptr ? container->GetBody() : nullptr;
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    if (weapons == nullptr)
    {
        return false;
    }
    for (int32_t index = 0; index < weapons->GetWeaponCount(); ++index)
    {
        const AIWeaponInterface* weapon = weapons->GetWeapon(index);
        // A weapon with ammunition left but an empty clip does not count, since it would have to
        // be reloaded first. The first weapon that passes ends the search.
        if (weapon != nullptr && !weapon->IsOutOfAmmo() && weapon->GetClipFraction() > 0.0f)
        {
            return true;
        }
    }
    return false;
}

void AIGoalSuppressThreats::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    float p = GetPriorityBand(11, 0.0f);
    if (threats != nullptr)
    {
        const Vector3 position = GetIndividualPosition(agent);
        int32_t count = 0;
        int32_t visible = 0;
        int32_t near = 0;
        for (const AIThreat* threat = threats->NextConfirmedThreat(nullptr); threat != nullptr;
             threat = threats->NextConfirmedThreat(threat))
        {
            ++count;
            visible += threat->mSightLevel > 0.0f ? 1 : 0;
            // The distance runs to where the threat is believed to be, not to where it is. Squared
            // lengths are compared to spare the root: an estimate 2 m away gives 4 and is near,
            // one 3 m away gives 9 and is not.
            near += (threat->mEstimatedPosition - position).LengthSquared() < kNearEstimateSquared ? 1 : 0;
        }
        auto* directable = RttiCast<AIDirectableAgent>(&agent);
        // A single visible or near threat rules suppression out, however many others hide. The
        // counts are tested first, so the walk over the weapons runs only when they allow it.
        if (count > 0 && visible == 0 && near == 0 && HasLoadedWeapon(agent) && directable != nullptr &&
            directable->IsStealthEngageAllowed() && threats->GetAlertLevel() >= AIThreatKnowledge::kLevelConfirmed)
        {
            // The factor keeps a positive band 7 value below that of a goal which returns the same
            // band undiminished.
            p = GetPriorityBand(7, 0.0f) * 0.9f;
        }
    }
    // Taking the larger value means an order can raise the priority but not lower what the
    // situation already gives.
    p = std::max(p, EvaluateCommandPriority(agent));
    // After a failure the priority climbs back linearly over 5 s: 2 s later the factor is 0.4,
    // from 5 s on it is 1. The clamp holds it at 1 from then on. An order's priority is damped in
    // the same way.
    mPriority = p * std::clamp((slice.mTime - mFailedTime) * 0.2f, 0.0f, 1.0f);
}

void AIGoalSuppressThreats::ReadCommand(const AICommand& command, AIAgent& agent)
{
    if (command.mType == AICommand::kSuppress && IsTargetSet(command.mTarget))
    {
        ConfirmIndividualThreat(agent, command.mTarget);
    }
}

void AIGoalSuppressThreats::OnPlanSucceeded(AIAgent& agent, float time)
{
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    // Time counts from when the order became current, not from the start of the plan. A success
    // after 3 s leaves the order standing, so the goal can be chosen for it again; one after 6 s
    // completes it.
    if (directable != nullptr && IsSuppressOrder(agent) && time - directable->GetCommandStartTime() > kOrderRunTime)
    {
        (void)directable->CompleteCurrentCommand();
    }
    AIGoalCommandActivated::OnPlanSucceeded(agent, time);
}

void AIGoalSuppressThreats::OnPlanFailed(AIAgent& agent, float time)
{
    // Failure has no minimum run time: the first failed plan ends the order.
    if (IsSuppressOrder(agent))
    {
        (void)static_cast<AIDirectableAgent&>(agent).CompleteCurrentCommand();
    }
    AIGoalCommandActivated::OnPlanFailed(agent, time);
}

int32_t AIGoalSuppressThreats::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kSuppress ? 1 : 0;
}
