/*
 * Decides whether a lone individual should go after a threat it has lost. Evaluate combines four
 * questions: is it alone, can it fight, has a threat been in sight since the last plan ended, and
 * is this the right moment. CanFightAtDistance answers the second, first by weapon preference,
 * then by the plain fire test. The ends of earlier plans count through mSucceededTime and
 * mFailedTime, and the three ending methods reset the area of operation before calling the base
 * class.
 */
#include "ai/agents/goals/AIGoalPursueThreat.h"

#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/squads/perception/AIConditional.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

#include <algorithm>

DROVMARK_DEFINE_CLASS(AIGoalPursueThreat, AIGoal) {}

namespace
{

const AIBodyInterface* BodyOf(AIAgent& agent)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    return container != nullptr ? container->GetBody() : nullptr;
}

} // namespace

bool AIGoalPursueThreat::CanFireAtWithAnyWeapon(AIAgent& agent, const AIThreat& threat)
{
    return CanIndividualFireAtWithAnyWeapon(agent, threat, 0);
}

bool AIGoalPursueThreat::CanFightAtDistance(AIAgent& agent, const AIThreat& threat, float now)
{
    const AIBodyInterface* body = BodyOf(agent);
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    if (weapons == nullptr)
    {
        return false;
    }
    const AIConfigurationInForce inForce(agent);
    const FloatRange range = inForce.Get().mFightingDistance;
    auto* individual = RttiCast<AIIndividual>(&agent);
    const AIIndividualResource* resource = individual != nullptr ? individual->GetResource() : nullptr;
    // Equal ends give no distance to judge weapons at, so the fire test at the end decides.
    if (range.mMinimum != range.mMaximum && resource != nullptr)
    {
        const float middle = range.mMinimum + (range.mMaximum - range.mMinimum) * 0.5f;
        // These inputs describe an imagined fight at the middle distance, with movement set to 1
        // and suppression, scanning and close combat to 0. For a range of 10 to 30 that distance
        // is 20. The time input differs by weapon, so the loop sets it.
        AIConditionContext inputs;
        inputs.Set(AIConditionContext::kHealth, GetIndividualHealth(agent));
        inputs.Set(AIConditionContext::kDistance, middle);
        inputs.Set(AIConditionContext::kSuppress, 0.0f);
        inputs.Set(AIConditionContext::kScan, 0.0f);
        inputs.Set(AIConditionContext::kMove, 1.0f);
        inputs.Set(AIConditionContext::kCloseCombat, 0.0f);
        for (int32_t i = 0; i < weapons->GetWeaponCount(); ++i)
        {
            const AIWeaponInterface* weapon = weapons->GetWeapon(i);
            // An empty clip rules a weapon out here even when spare ammunition is left.
            if (weapon == nullptr || weapon->IsOutOfAmmo() || weapon->GetClipFraction() == 0.0f ||
                !weapon->IsInRange(middle))
            {
                continue;
            }
            inputs.Set(AIConditionContext::kTime, now - weapon->GetLastBurstTime());
            // The first weapon rated above -1 settles it; the threat itself plays no part in this
            // loop.
            if (resource->EvaluateWeaponPreference(weapon->GetName(), inputs) > -1.0f)
            {
                return true;
            }
        }
    }
    return CanFireAtWithAnyWeapon(agent, threat);
}

void AIGoalPursueThreat::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    const float off = GetPriorityBand(11, 0.0f);
    mPriority = off;
    // Bodies fixed in place (guns, turrets) have no movement to pursue with.
    const AIBodyInterface* body = BodyOf(agent);
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    if (body == nullptr || body->GetMoveFacet() == nullptr || threats == nullptr)
    {
        return;
    }
    const float minOut = MinimumOutOfSightTime(*threats);
    const AIThreat* first = threats->NextConfirmedThreat(nullptr);
    const AIConfigurationInForce inForce(agent);
    const AIIndividualConfig& configuration = inForce.Get();
    const float wait = configuration.mPursueWaitTime;
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    const bool alone = directable != nullptr && directable->IsStealthEngageAllowed() && !IsIndividualInSquad(agent);
    const float sinceEnd = slice.mTime - std::max(mSucceededTime, mFailedTime);
    // True when a threat was in sight after the last plan ended: with that end 10 s ago, 6 s out
    // of sight passes and 12 s does not. This keeps one lost threat from starting pursuit after
    // pursuit.
    const bool fresh = minOut < sinceEnd;
    const bool window = wait < minOut && minOut < wait + configuration.mPursueTime;
    bool far = false;
    const FloatRange range = configuration.mFightingDistance;
    if (first != nullptr && range.mMinimum != range.mMaximum)
    {
        far = (first->mEstimatedPosition - GetIndividualPosition(agent)).Length() > range.mMaximum;
    }
    bool armed = false;
    if (first != nullptr && first->mObject.Answers().GetDefensiveCapability(first->mObject.mObject) < 1.0f)
    {
        armed = CanFightAtDistance(agent, *first, slice.mTime);
    }
    // With a wait of 5 s and a threat out of sight for 2 s the window is shut, yet a far threat
    // still allows the pursuit 8 s after the last plan, though not 4 s after.
    if (alone && armed && fresh && ((far && sinceEnd > wait) || window))
    {
        mPriority = GetPriorityBand(7, 0.5f);
    }
}

void AIGoalPursueThreat::Deactivate(AIAgent& agent, float time)
{
    ResetIndividualAreaOfOperation(agent);
    AIGoal::Deactivate(agent, time);
}

void AIGoalPursueThreat::OnPlanSucceeded(AIAgent& agent, float time)
{
    ResetIndividualAreaOfOperation(agent);
    AIGoal::OnPlanSucceeded(agent, time);
}

void AIGoalPursueThreat::OnPlanFailed(AIAgent& agent, float time)
{
    ResetIndividualAreaOfOperation(agent);
    AIGoal::OnPlanFailed(agent, time);
}
