/*
 * Runs one think of an agent: the goals are evaluated, the strongest is chosen and its plan
 * advances by one step. mCurrentGoal is a plain pointer into the counted list mGoals, so whatever
 * empties the list must clear the pointer too. Selection comes before the plan, which lets a newly
 * activated goal take its first step in the same think.
 */
#include "ai/agents/AIAgent.h"

#include "ai/agents/AITimeSlice.h"
#include "ai/agents/config/AIIndividualParts.h"
#include "entity/services/AIObjectRef.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AIAgent, CoreObject)
{
    DROVMARK_BASE(StateObject);
    DROVMARK_CLASS_FLAGS(3);
    DROVMARK_NAMED_SCRIPT_METHOD("SetSleeping", SetSleeping, "b", "");
    DROVMARK_NAMED_SCRIPT_METHOD("IsSleeping", ScriptIsSleeping, "", "b");
    DROVMARK_NAMED_SCRIPT_METHOD("CommunicateThreats", CommunicateThreats, "o{AIAgent}", "");
}

AIAgent::~AIAgent() = default;

AIIndividualParts AIAgent::GetIndividualParts()
{
    return AIIndividualParts();
}

void AIAgent::Update(const AITimeSlice& slice)
{
    if (IsSleeping())
    {
        return;
    }
    SelectGoal(slice);
    if (mCurrentGoal != nullptr)
    {
        RunPlan(slice);
    }
}

void AIAgent::UpdateBody(const AITimeSlice& slice)
{
    (void)slice;
}

void AIAgent::Sleep()
{
    mCurrentGoal = nullptr;
}

void AIAgent::AddGoal(AIGoal* goal)
{
    if (goal != nullptr)
    {
        mGoals.Add(Counted<AIGoal>(goal));
    }
}

void AIAgent::ReserveGoals(int32_t count)
{
    mGoals.Reserve(count);
}

void AIAgent::ClearGoals()
{
    // Cleared first, as the pointer could dangle once the list gives up its goals.
    mCurrentGoal = nullptr;
    mGoals.Clear(true);
}

void AIAgent::SelectGoal(const AITimeSlice& slice)
{
    const float now = slice.mTime;
    for (const Counted<AIGoal>& goal : mGoals)
    {
        goal->Evaluate(*this, slice);
    }
    // The current goal's fresh priority is the bar: with it at 5, a rival at 5 changes nothing and
    // one at 5.1 takes over. Of two rivals at 6, the earlier in the list wins.
    float threshold = mCurrentGoal != nullptr ? mCurrentGoal->mPriority : 0.0f;
    AIGoal* best = threshold > 0.0f ? mCurrentGoal : nullptr;
    for (const Counted<AIGoal>& goal : mGoals)
    {
        if (goal->mPriority > threshold)
        {
            best = goal.Get();
            threshold = goal->mPriority;
        }
    }
    // A goal that stays on is left alone unless it wants reactivation; then it goes through the
    // same abort, deactivation and activation as a switch.
    if (best == mCurrentGoal && (best == nullptr || !best->WantsReactivation()))
    {
        return;
    }
    if (mCurrentGoal != nullptr)
    {
        mCurrentGoal->mPlan.Abort(*this, now);
        mCurrentGoal->Deactivate(*this, now);
    }
    if (IsGoingToSleep())
    {
        mCurrentGoal = nullptr;
        return;
    }
    mCurrentGoal = best;
    if (best != nullptr)
    {
        best->Activate(*this, now);
        best->mPlan.Reset();
    }
}

void AIAgent::RunPlan(const AITimeSlice& slice)
{
    // The goal is held across its plan: a step may clear the agent's goals.
    const Counted<AIGoal> goal(mCurrentGoal);
    goal->mPlan.Step(*this, slice);
    // The step may have cleared or switched the current goal, and the old plan's result then no
    // longer counts.
    if (mCurrentGoal != goal.Get())
    {
        return;
    }
    if (goal->mPlan.mResult == AIPlan::kSucceeded)
    {
        goal->OnPlanSucceeded(*this, slice.mTime);
        mCurrentGoal = nullptr;
    }
    else if (goal->mPlan.mResult == AIPlan::kFailed)
    {
        goal->OnPlanFailed(*this, slice.mTime);
        mCurrentGoal = nullptr;
    }
}

void AIAgent::SetSleeping(bool sleeping)
{
    if (sleeping)
    {
        Sleep();
    }
    else
    {
        WakeUp();
    }
}

bool AIAgent::ScriptIsSleeping()
{
    return IsSleeping();
}

void AIAgent::CommunicateThreats(AIAgent* agent)
{
    CommunicateThreatsTo(agent);
}

AIObjectRef AIAgent::GetOwnObject() const
{
    return AIObjectRef();
}
