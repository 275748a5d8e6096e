#include "ai/agents/AIPlan.h"

#include "ai/agents/AITimeSlice.h"

void AIPlan::Step(AIAgent& agent, const AITimeSlice& slice)
{
    if (mSteps.IsEmpty())
    {
        mResult = kSucceeded;
        return;
    }
    if (mIndex < 0)
    {
        // Never reset: a plan run before its goal was activated starts from its first step.
        Reset();
    }
    else if (mIndex >= mSteps.GetCount())
    {
        mResult = kSucceeded;
        return;
    }
    const float now = slice.mTime;
    bool again = false;
    do
    {
        // The step is held across its own call: a step may end its agent's goals.
        const Counted<AIAction> step = mSteps[mIndex];
        if (mStatus == AIAction::kRunning)
        {
            mStatus = step->Update(agent, slice);
            again = false;
        }
        else if (mStatus == AIAction::kDone)
        {
            mStatus = step->Init(agent, now);
            again = true;
        }
        if (mStatus == AIAction::kFailed)
        {
            step->OnAbort(agent, now);
            mResult = kFailed;
            again = false;
        }
        else if (mStatus == AIAction::kDone)
        {
            step->OnFinish(agent, now);
            ++mIndex;
            if (mIndex == mSteps.GetCount())
            {
                mResult = kSucceeded;
                again = false;
            }
        }
        else if (mStatus == AIAction::kRestart)
        {
            Reset();
            again = false;
        }
        else if (mStatus != AIAction::kRunning)
        {
            // A status outside the four is a step's fault: it fails the plan rather than loop on.
            step->OnAbort(agent, now);
            mResult = kFailed;
            again = false;
        }
    } while (again);
}

void AIPlan::Reset()
{
    mResult = kRunning;
    mStatus = AIAction::kDone;
    mIndex = 0;
}

void AIPlan::Abort(AIAgent& agent, float now)
{
    mResult = kFailed;
    if (mIndex >= 0 && mIndex < mSteps.GetCount() && mStatus == AIAction::kRunning)
    {
        const Counted<AIAction> step = mSteps[mIndex];
        step->OnAbort(agent, now);
    }
}
