/*
 * Keeps an agent in its cover for a set time. Update first settles the posture, then runs the
 * clock, and only after the first second does it react to hits and visible threats, reload or
 * scan. Init has to come first, because it resets the clock and the two flags that Update carries
 * from call to call. Running out of time ends the step as done, while a disturbance ends it as
 * failed.
 */
#include "ai/agents/actions/AIActionStayInCover.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AICommand.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

DROVMARK_DEFINE_CLASS(AIActionStayInCover, AIActionScan) {}

const AIPosture& AIActionStayInCover::ChooseCoverPosture(AIAgent& agent)
{
    const AICommand* order = GetFrontCommand(agent);
    // A take-cover order settles the matter by itself; the move target's and the body's postures
    // count only without one.
    if (order != nullptr && order->mType == AICommand::kTakeCover)
    {
        if (order->mText.EqualsNoCase("prone"))
        {
            return AIPosture::Get(AIPosture::kProne);
        }
        if (order->mText.EqualsNoCase("crouch"))
        {
            return AIPosture::Get(AIPosture::kCrouched);
        }
        return AIPosture::Get(AIPosture::kStanding);
    }
    auto* individual = RttiCast<AIIndividual>(&agent);
    if (individual != nullptr && !(individual->GetMoveTargetPosture() == AIPosture::Any()))
    {
        return individual->GetMoveTargetPosture();
    }
    // Falling back on the body's present posture gives Update nothing to change, so its posture
    // phase ends at once.
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    const AIBodyInterface* body = container != nullptr ? container->GetBody() : nullptr;
    const AIBodyPostureFacet* postures = body != nullptr ? body->GetPostureFacet() : nullptr;
    return postures != nullptr ? postures->GetPosture() : AIPosture::Get(AIPosture::kCrouched);
}

int32_t AIActionStayInCover::Init(AIAgent& agent, float time)
{
    const int32_t status = AIActionScan::Init(agent, time);
    if (status != kRunning)
    {
        return status;
    }
    // For an agent without a configuration the defaults live inside this local object, so it must
    // outlive the use of Get().
    const AIConfigurationInForce configuration(agent);
    mStayTime = configuration.Get().GetCoverDuration(agent);
    mElapsed = 0.0f;
    mReloading = false;
    mPostureDone = false;
    return kRunning;
}

int32_t AIActionStayInCover::Update(AIAgent& agent, const AITimeSlice& slice)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    if (container == nullptr || threats == nullptr)
    {
        return kFailed;
    }
    AIBodyInterface* body = container->GetBody();
    if (!mPostureDone)
    {
        const AIPosture& wanted = ChooseCoverPosture(agent);
        const AIBodyPostureFacet* postures = body != nullptr ? body->GetPostureFacet() : nullptr;
        auto* goal = container->FindGoal<AIBodyGoalPosture>();
        // While a change is wanted and allowed, Update returns before the clock advances, so time
        // spent changing posture does not count towards the stay.
        if (postures != nullptr && goal != nullptr && !(wanted == postures->GetPosture()) &&
            !(wanted == AIPosture::Any()) && postures->AllowsPosture(wanted))
        {
            goal->SetPosture(wanted);
            container->SetGoal<AIBodyGoalPosture>(kMainSlot);
            return kRunning;
        }
        // Stays set until the next Init, so a posture ordered later in the same stay is not taken
        // up.
        mPostureDone = true;
    }
    mElapsed += slice.mPeriod;
    // Tested before the settle time, so a cover time of 0.4 s still ends the step within the first
    // second.
    if (mStayTime >= 0.0f && mStayTime < mElapsed)
    {
        return kDone;
    }
    if (mElapsed <= kSettleTime)
    {
        return kRunning;
    }
    // Only a level entered within this slice counts: with a period of 0.1 s, 0.05 s in the level
    // fails the step, but 3 s does not.
    if (threats->GetAlertLevel() == AIThreatKnowledge::kLevelGettingHit && threats->GetTimeInLevel() < slice.mPeriod)
    {
        return kFailed;
    }
    for (const AIThreat* threat = threats->NextThreat(nullptr); threat != nullptr; threat = threats->NextThreat(threat))
    {
        if (threat->mSightLevel > 0.0f)
        {
            return kFailed;
        }
    }
    auto* load = container->FindGoal<AIBodyGoalWeaponLoad>();
    if (mReloading)
    {
        if (load == nullptr)
        {
            mReloading = false;
            return kFailed;
        }
        container->SetGoal<AIBodyGoalWeaponLoad>(kMainSlot);
        mReloading = !load->IsDone();
    }
    else
    {
        const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
        const AIWeaponInterface* weapon = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
        auto* individual = RttiCast<AIIndividual>(&agent);
        // A weapon whose load goal is already running is being reloaded.
        const bool loading = load != nullptr && load->IsActive();
        if (weapon != nullptr && !loading && individual != nullptr && individual->ShouldReload() &&
            weapon->HasSpareAmmo())
        {
            // The load goal is posted from the next update on, but the flag already holds back the
            // scan in this one.
            mReloading = true;
        }
    }
    // The scan's status is dropped, so a scan that ends does not end the stay.
    if (!mReloading)
    {
        (void)AIActionScan::Update(agent, slice);
    }
    return kRunning;
}
