/*
 * Copies the front order's animation into the body goal at the start, then only watches that goal
 * for its end.
 */
#include "ai/agents/actions/AIActionPlayAnimation.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AICommand.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/goals/AIBodyGoal.h"

DROVMARK_DEFINE_CLASS(AIActionPlayAnimation, AIIndividualAction) {}

namespace
{

// Gives null both for an agent without a goal container and for a container without this goal, so
// callers need one test.
AIBodyGoalPlayAnimation* FindAnimationGoal(AIAgent& agent)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    return container != nullptr ? container->FindGoal<AIBodyGoalPlayAnimation>() : nullptr;
}

} // namespace

int32_t AIActionPlayAnimation::Init(AIAgent& agent, float time)
{
    (void)time;
    const AICommand* order = GetFrontCommand(agent);
    AIBodyGoalPlayAnimation* goal = FindAnimationGoal(agent);
    // Without the goal nothing would ever report the animation's end and the step would wait for ever.
    if (order == nullptr || goal == nullptr)
    {
        return kFailed;
    }
    // The container needs no test of its own: a goal was found in it just above.
    agent.GetBodyGoalContainer()->SetGoal<AIBodyGoalPlayAnimation>(kMainSlot);
    goal->mMode = kNamedAnimation;
    goal->mAnimationName = order->mText;
    goal->mAnimationValue = order->mValue2;
    return kRunning;
}

// The order is not read again, so a later change of the front order does not alter the running
// step.
int32_t AIActionPlayAnimation::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    const AIBodyGoalPlayAnimation* goal = FindAnimationGoal(agent);
    if (goal == nullptr)
    {
        return kFailed;
    }
    return goal->IsDone() ? kDone : kRunning;
}
