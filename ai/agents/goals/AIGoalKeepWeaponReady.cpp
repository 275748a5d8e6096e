/*
 * Turns the state of the clips into a wish to reload. Evaluate finds the lowest clip fraction
 * among the weapons that matter at the moment, maps it to a share of band 5 at half way, adjusts
 * it for cover and a close threat, and lets an order raise the result. Without a weapon facet the
 * goal is off, order or not. Activate may send a message about the reload, and OnPlanSucceeded
 * completes an accepted order.
 */
#include "ai/agents/goals/AIGoalKeepWeaponReady.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/actions/AIWeaponChoice.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

#include <algorithm>

DROVMARK_DEFINE_CLASS(AIGoalKeepWeaponReady, AIGoalCommandActivated) {}

namespace
{

// A confirmed threat closer than this (squared, 8 m) makes reloading less wise.
constexpr float kNearThreatDistanceSquared = 64.0f;

// A weapon with no spare ammunition is left out, since its empty clip would otherwise hold the
// goal up with nothing to reload from.
bool CanBeRefilled(const AIWeaponInterface* weapon)
{
    return weapon != nullptr && !weapon->IsOutOfAmmo() && weapon->HasSpareAmmo();
}

} // namespace

bool AIGoalKeepWeaponReady::CanFireAtTarget(AIAgent& agent, const AIThreat& target)
{
    return CanIndividualFireAt(agent, target, 0, false);
}

void AIGoalKeepWeaponReady::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    const float off = GetPriorityBand(11, 0.0f);
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    const AIBodyInterface* body = container != nullptr ? container->GetBody() : nullptr;
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    if (weapons == nullptr)
    {
        mPriority = off;
        return;
    }
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    const bool inCombat = threats != nullptr && threats->GetAlertLevel() >= AIThreatKnowledge::kLevelConfirmed;
    const AIThreat* target = FindCurrentTargetThreat(agent);
    const bool onTarget = target != nullptr && CanFireAtTarget(agent, *target);

    // Starts at a full clip, so weapons that cannot be refilled leave it there.
    float fill = 1.0f;
    if (inCombat && onTarget)
    {
        const AIWeaponInterface* inHand = weapons->GetCurrentWeapon();
        if (CanBeRefilled(inHand))
        {
            fill = inHand->GetClipFraction();
        }
    }
    else
    {
        for (int32_t index = 0; index < weapons->GetWeaponCount(); ++index)
        {
            const AIWeaponInterface* weapon = weapons->GetWeapon(index);
            if (CanBeRefilled(weapon))
            {
                fill = std::min(fill, weapon->GetClipFraction());
            }
        }
    }

    const float lowAmmo = AIConfigurationInForce(agent).Get().mLowAmmo;
    float priority = off;
    // Tested first, so an empty clip gets the full value, and cover or a close threat no longer
    // matters.
    if (fill == 0.0f)
    {
        priority = GetPriorityBand(5, 0.5f);
    }
    else if (fill < lowAmmo)
    {
        // With a low mark of 0.5 and a fill of 0.25, x is 0.5; it becomes 0.7 when not exposed,
        // and 0.2 when exposed with a threat within 8 m. The clamp below keeps the result between
        // 0 and 1.
        float x = 1.0f - fill / lowAmmo;
        if (threats == nullptr || !threats->IsExposed())
        {
            x += 0.2f;
        }
        else if (const AIThreat* nearest = threats->NextConfirmedThreat(nullptr))
        {
            // The distance is taken to the first confirmed threat in the knowledge's own order;
            // the others are not measured.
            const Vector3 offset = nearest->mLastSeenPosition - GetIndividualPosition(agent);
            if (offset.LengthSquared() < kNearThreatDistanceSquared)
            {
                x -= 0.3f;
            }
        }
        priority = std::clamp(x, 0.0f, 1.0f) * GetPriorityBand(5, 0.5f);
    }
    mPriority = std::max(priority, EvaluateCommandPriority(agent));
}

void AIGoalKeepWeaponReady::Activate(AIAgent& agent, float time)
{
    AIGoalCommandActivated::Activate(agent, time);
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    if (threats != nullptr && threats->GetAlertLevel() >= AIThreatKnowledge::kLevelCombat && directable != nullptr &&
        directable->IsStealthEngageAllowed() && GetIndividualSquadSize(agent) >= 2)
    {
        SendIndividualMessage(agent, "msg_start_reload");
    }
}

void AIGoalKeepWeaponReady::OnPlanSucceeded(AIAgent& agent, float time)
{
    AIGoalCommandActivated::OnPlanSucceeded(agent, time);
    if (AcceptsCurrentCommand(agent))
    {
        (void)static_cast<AIDirectableAgent&>(agent).CompleteCurrentCommand();
    }
}

int32_t AIGoalKeepWeaponReady::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kReadyWeapon ? 1 : 0;
}
