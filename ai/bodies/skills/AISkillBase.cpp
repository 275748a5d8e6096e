/*
 * Tracks which goal a skill is carrying out and scores goals for it. Start binds the goal, and
 * Stop or Reset lets it go without marking it done.
 */
#include "ai/bodies/skills/AISkillBase.h"

#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "core/object/ClassDescriptor.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillBase, CoreObject) {}

int32_t AISkillBase::Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const
{
    if (!CanExecute(goal))
    {
        return 0;
    }
    int32_t score = AcceptsContext(container.GetContext()) ? kScoreInContext : kScoreOutOfContext;
    // The goal already being carried out gets the extra score, which favours staying with it over
    // an equal rival.
    if (goal == mGoal)
    {
        score += kScoreCurrentGoal;
    }
    return score;
}

void AISkillBase::OnStart(AIBodyGoalContainer&, AIBodyGoal*) {}

bool AISkillBase::AcceptsContext(int32_t) const
{
    return true;
}

void AISkillBase::Start(const AIFrameTime& frameTime, AIBodyGoalContainer& container, AIBodyGoal* goal)
{
    mGoal = goal;
    mState = kRunning;
    mStartTime = frameTime.mTime;
    // Called last so that an override finds the goal, state and start time already set.
    OnStart(container, goal);
}

void AISkillBase::Stop(AIBodyGoalContainer&)
{
    Reset();
}

bool AISkillBase::Reset()
{
    mState = kIdle;
    mGoal = nullptr;
    return true;
}

bool AISkillBase::CompleteGoal()
{
    if (mGoal != nullptr)
    {
        mGoal->SetDone(true);
    }
    return true;
}
