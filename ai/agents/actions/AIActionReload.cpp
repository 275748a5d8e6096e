/*
 * Posts the weapon-load goal once at the start and then waits for it to go inactive, while a
 * second goal turns the eyes to a threat chosen anew on each update. A deadline set at the start
 * bounds the wait.
 */
#include "ai/agents/actions/AIActionReload.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

DROVMARK_DEFINE_CLASS(AIActionReload, AIIndividualAction) {}

namespace
{

// Each link from container to weapon may be absent, and a gap anywhere reads as no weapon in hand.
AIWeaponInterface* CurrentWeaponOf(AIAgent& agent)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    AIBodyInterface* body = container != nullptr ? container->GetBody() : nullptr;
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    return weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
}

void LookAt(AIBodyGoalLookAt& look, const AIThreat& threat)
{
    const AIObjectRef& object = threat.mObject;
    const AIObjectInterface& answers = object.Answers();
    look.SetTarget(answers.GetViewPosition(object.mObject), answers.GetVelocity(object.mObject),
                   AIActionReload::kLookTolerance);
}

} // namespace

// Without a weapon in hand the range bonus falls away and only threats in sight can score.
AIThreat* AIActionReload::ChooseWatchedThreat(AIAgent& agent)
{
    AIThreatKnowledge* threats = GetIndividualThreats(agent);
    if (threats == nullptr)
    {
        return nullptr;
    }
    const AIWeaponInterface* weapon = CurrentWeaponOf(agent);
    const Vector3 own = GetIndividualPosition(agent);
    AIThreat* best = nullptr;
    float bestScore = 0.0f;
    for (AIThreat* threat = threats->NextThreat(nullptr); threat != nullptr; threat = threats->NextThreat(threat))
    {
        // A threat in sight but out of reach gets 1000, one out of sight but in reach 500, one
        // with both 1500. Sight therefore outweighs range.
        float score = threat->mSightLevel > 0.0f ? 1000.0f : 0.0f;
        if (weapon != nullptr && weapon->IsInRange((threat->mLastSeenPosition - own).Length()))
        {
            score += 500.0f;
        }
        // The best score starts at 0 and the test is strict, so a threat that scores 0 is never
        // chosen.
        if (score > bestScore)
        {
            bestScore = score;
            best = threat;
        }
    }
    return best;
}

int32_t AIActionReload::Init(AIAgent& agent, float time)
{
    AIWeaponInterface* weapon = CurrentWeaponOf(agent);
    if (weapon == nullptr)
    {
        return kFailed;
    }
    // Nothing to load counts as success, so it is reported as done and no goal is posted.
    if (!weapon->HasSpareAmmo() || weapon->GetClipFraction() >= 1.0f)
    {
        return kDone;
    }
    // The container can be dereferenced because the weapon found above was reached through it.
    AIBodyGoalContainer& container = *agent.GetBodyGoalContainer();
    AIBodyGoalLookAt* look = container.FindGoal<AIBodyGoalLookAt>();
    // Without the load goal nothing would load, and without the look goal the threat would go unwatched; either
    // missing is a body this step cannot drive.
    if (container.FindGoal<AIBodyGoalWeaponLoad>() == nullptr || look == nullptr)
    {
        return kFailed;
    }
    // Posting the load goal is what starts the load: the body's load skill presses reload for it.
    mDeadline = time + kLoadLimit;
    container.SetGoal<AIBodyGoalWeaponLoad>(kMainSlot);
    const AIThreat* watched = ChooseWatchedThreat(agent);
    if (watched == nullptr)
    {
        return kRunning;
    }
    LookAt(*look, *watched);
    container.SetGoal<AIBodyGoalLookAt>(kLookSlot);
    return kRunning;
}

int32_t AIActionReload::Update(AIAgent& agent, const AITimeSlice& slice)
{
    // Tested before the load goal, so a load found finished only after the deadline still fails.
    // Started at time 10, the step runs on at 16 and fails at 16.1.
    if (mDeadline < slice.mTime)
    {
        return kFailed;
    }
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    const AIBodyGoalWeaponLoad* load = container != nullptr ? container->FindGoal<AIBodyGoalWeaponLoad>() : nullptr;
    AIBodyGoalLookAt* look = container != nullptr ? container->FindGoal<AIBodyGoalLookAt>() : nullptr;
    if (load == nullptr || look == nullptr)
    {
        return kFailed;
    }
    // The goal going inactive is taken as the end of the load.
    if (!load->IsActive())
    {
        return kDone;
    }
    const AIThreat* watched = ChooseWatchedThreat(agent);
    if (watched != nullptr)
    {
        // A threat that turned up after the start only moves the look target; the goal is not posted again.
        LookAt(*look, *watched);
    }
    return kRunning;
}
