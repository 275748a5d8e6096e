/*
 * Rates manning a gun in stages: a running goal must still have its weapon, then an order or
 * combat gives a priority, and a recent failure caps the result. Combat here needs permission to
 * engage, a confirmed threat and a high enough alert level. The base class handles the release of
 * the weapon when a plan ends.
 */
#include "ai/agents/goals/objects/AIGoalUseEmplacedWeapon.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/goals/objects/AISpecialObjectAccess.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

#include <algorithm>
#include <limits>

DROVMARK_DEFINE_CLASS(AIGoalUseEmplacedWeapon, AIGoalUseSpecialObject) {}

bool AIGoalUseEmplacedWeapon::IsAvailable(AISpecialObject* object, AIAgent& agent)
{
    // A reservation by the asking agent does not make the object unavailable, otherwise a goal
    // would lose its weapon by having reserved it.
    return object != nullptr &&
           (!AISpecialObjectAccess::IsReserved(*object) || AISpecialObjectAccess::IsReservedBy(*object, agent));
}

bool AIGoalUseEmplacedWeapon::FindsEmplacedWeapon(AIAgent& agent)
{
    (void)agent;
    return false;
}

void AIGoalUseEmplacedWeapon::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    const bool current = agent.GetCurrentGoal() == this;
    // This comes before the order and combat checks, so neither can keep the goal up once the
    // weapon is gone. Holding no object at all counts as unavailable too.
    if (current && !IsAvailable(GetHeldObject(agent), agent))
    {
        mPriority = GetPriorityBand(11, 0.1f);
        return;
    }
    const bool ordered = AcceptsCurrentCommand(agent);
    const AICommand* order = ordered ? GetFrontCommand(agent) : nullptr;
    // This stays null without an order, and also when the ordered world object is no special
    // object; IsAvailable turns both into false.
    AISpecialObject* orderedObject = order != nullptr ? AISpecialObjectAccess::Of(order->mSpecialObject) : nullptr;
    float p = GetPriorityBand(11, 0.0f);
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    const bool combat = directable != nullptr && directable->IsStealthEngageAllowed() && threats != nullptr &&
                        threats->NextConfirmedThreat(nullptr) != nullptr &&
                        threats->GetAlertLevel() >= AIThreatKnowledge::kLevelConfirmed;
    if (!combat)
    {
        if (ordered)
        {
            p = IsAvailable(orderedObject, agent) ? EvaluateCommandPriority(agent) : GetPriorityBand(11, 0.0f);
        }
    }
    else if (ordered ? IsAvailable(orderedObject, agent) : FindsEmplacedWeapon(agent))
    {
        if (ordered)
        {
            p = EvaluateCommandPriority(agent);
        }
        const Vector3 position = GetIndividualPosition(agent);
        // The start value does not survive the loop, because combat has already required at least
        // one confirmed threat.
        float nearest2 = std::numeric_limits<float>::max();
        for (const AIThreat* threat = threats->NextConfirmedThreat(nullptr); threat != nullptr;
             threat = threats->NextConfirmedThreat(threat))
        {
            nearest2 = std::min(nearest2, (threat->mEstimatedPosition - position).LengthSquared());
        }
        const AIConfigurationInForce inForce(agent);
        const float near = inForce.Get().mNearDistance;
        // With a near distance of 10, a threat believed 8 away (64 < 100) gives band 2, and one 12
        // away (144) gives band 7. An order's priority stays if it is higher.
        p = std::max(p, nearest2 < near * near ? GetPriorityBand(2, 0.1f) : GetPriorityBand(7, 0.1f));
        if (current)
        {
            // A gunner already at work keeps band 2 when the threats move off, so the goal does
            // not flicker as they cross the near distance.
            p = std::max(p, GetPriorityBand(2, 0.1f));
        }
    }
    if (slice.mTime - mFailedTime < 5.0f)
    {
        // The minimum can only lower the value, and it limits an ordered use as well.
        p = std::min(p, GetPriorityBand(10, 0.0f));
    }
    mPriority = p;
}

int32_t AIGoalUseEmplacedWeapon::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kUseEmplacedWeapon && command.mSpecialObject != nullptr ? 1 : 0;
}
