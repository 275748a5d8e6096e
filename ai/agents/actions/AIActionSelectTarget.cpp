/*
 * Picks whom an individual fights or searches for and records the pick as the agent's current
 * target. Both actions do their work in Init: a choice that changes nothing on the agent, then one
 * store that also gives the step's answer. For fighting, one ChooseTarget gathers the facts into a
 * situation record and the other decides from that record. The search choice reads the threat
 * knowledge directly.
 */
#include "ai/agents/actions/AIActionSelectTarget.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AICommand.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/actions/AIWeaponChoice.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

DROVMARK_DEFINE_CLASS(AIActionSelectTarget, AIIndividualAction) {}
DROVMARK_DEFINE_CLASS(AIActionSelectSearchTarget, AIIndividualAction) {}

namespace
{

// A threat scoring more than this many times the seen one is worth turning away from what is in view.
constexpr float kUnseenPreference = 1.2f;

// Strictly below 1: a threat whose capability is exactly 1 is passed over.
bool MayBeEngaged(const AIThreat& threat)
{
    return threat.mObject.Answers().GetDefensiveCapability(threat.mObject.mObject) < 1.0f;
}

bool BodyCanMove(AIAgent& agent)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    AIBodyInterface* body = container != nullptr ? container->GetBody() : nullptr;
    return body != nullptr && body->GetMoveFacet() != nullptr;
}

// An unset choice still overwrites the current target, so a failed step leaves no earlier target
// behind.
int32_t StoreTarget(AIAgent& agent, const AIObjectRef& target)
{
    if (IsTargetSet(target))
    {
        SetCurrentTarget(agent, target);
        return AIAction::kDone;
    }
    SetCurrentTarget(agent, AIObjectRef());
    return AIAction::kFailed;
}

} // namespace

AIObjectRef ChooseTarget(AIAgent& agent)
{
    AITargetSituation situation;
    situation.mOrder = GetFrontCommand(agent);
    situation.mThreats = GetIndividualThreats(agent);
    situation.mCanMove = BodyCanMove(agent);
    // The test is a plain function pointer, so the lambda can capture nothing; the agent travels
    // through mContext, which must point to an AIAgent for the cast to hold.
    situation.mCanAimAt = [](void* context, const AIThreat& threat)
    { return CanIndividualAimAt(*static_cast<AIAgent*>(context), threat); };
    situation.mContext = &agent;
    return ChooseTarget(situation);
}

AIObjectRef ChooseTarget(const AITargetSituation& situation)
{
    const AICommand* order = situation.mOrder;
    // The ordered target skips the engagement and sight tests below. A target order whose target
    // is unset falls through to the threats.
    if (order != nullptr && order->IsTargetOrder() && IsTargetSet(order->mTarget))
    {
        return order->mTarget;
    }
    const AIThreatKnowledge* threats = situation.mThreats;
    if (threats == nullptr)
    {
        return AIObjectRef();
    }
    const AIThreat* first = nullptr;
    const AIThreat* seen = nullptr;
    for (const AIThreat* threat = threats->NextConfirmedThreat(nullptr); threat != nullptr;
         threat = threats->NextConfirmedThreat(threat))
    {
        if (!MayBeEngaged(*threat))
        {
            continue;
        }
        if (first == nullptr)
        {
            first = threat;
        }
        // The aim test runs only for threats with some sight level. Without an aim test no threat
        // counts as seen, and the first one is chosen.
        if (seen == nullptr && threat->mSightLevel > 0.0f && situation.mCanAimAt != nullptr &&
            situation.mCanAimAt(situation.mContext, *threat))
        {
            seen = threat;
        }
        // The first is set before the seen one can be, so both are known here and lower ranks
        // cannot change the result.
        if (seen != nullptr)
        {
            break;
        }
    }
    if (first == nullptr)
    {
        return AIObjectRef();
    }
    if (!situation.mCanMove)
    {
        return seen != nullptr ? seen->mObject : first->mObject;
    }
    if (seen == nullptr || seen == first)
    {
        return first->mObject;
    }
    const float firstScore = threats->GetThreatScore(first->mObject);
    const float seenScore = threats->GetThreatScore(seen->mObject);
    // With a seen score of 10 the first must beat 12: at 13 it is chosen, at 11 the seen one is
    // kept.
    return firstScore > kUnseenPreference * seenScore ? first->mObject : seen->mObject;
}

AIObjectRef ChooseSearchTarget(AIAgent& agent)
{
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    if (threats == nullptr)
    {
        return AIObjectRef();
    }
    // One suspected threat outranks every confirmed one, and MayBeEngaged is not asked in a
    // search.
    if (const AIThreat* suspected = threats->NextUnconfirmedThreat(nullptr))
    {
        return suspected->mObject;
    }
    for (const AIThreat* threat = threats->NextConfirmedThreat(nullptr); threat != nullptr;
         threat = threats->NextConfirmedThreat(threat))
    {
        if (!threat->IsInSight())
        {
            return threat->mObject;
        }
    }
    return AIObjectRef();
}

int32_t AIActionSelectTarget::Init(AIAgent& agent, float time)
{
    (void)time;
    return StoreTarget(agent, ChooseTarget(agent));
}

int32_t AIActionSelectTarget::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)agent;
    (void)slice;
    // Init answers only kDone or kFailed, so there is nothing to wait for.
    return kDone;
}

int32_t AIActionSelectSearchTarget::Init(AIAgent& agent, float time)
{
    (void)time;
    return StoreTarget(agent, ChooseSearchTarget(agent));
}

int32_t AIActionSelectSearchTarget::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)agent;
    (void)slice;
    return kDone;
}
