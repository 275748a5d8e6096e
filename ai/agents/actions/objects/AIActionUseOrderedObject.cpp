/*
 * Runs the body's use goals for ordered and idle objects. Both actions share two templates: Init
 * goes through PostUse, which fills the goal and posts it, and Update goes through AwaitUse, which
 * polls the same goal type for completion. The special object has to be on the individual before
 * Init, put there by an earlier step. The lambda each Init passes does the part that depends on
 * the object's kind.
 */
#include "ai/agents/actions/objects/AIActionUseOrderedObject.h"

#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "entity/services/AIOrderedObject.h"
#include "entity/services/AISpecialObject.h"

DROVMARK_DEFINE_CLASS(AIActionUseOrderedObject, AIIndividualAction) {}
DROVMARK_DEFINE_CLASS(AIActionUseIdleObject, AIIndividualAction) {}

namespace
{

// Hands the individual's special object to the pooled use goal of the class and posts it.
template <class Goal, class Fill>
int32_t PostUse(AIAgent& agent, Fill fill)
{
    auto* individual = RttiCast<AIIndividual>(&agent);
    AISpecialObject* object = individual != nullptr ? individual->GetSpecialObject() : nullptr;
    Goal* goal = individual != nullptr ? individual->GetBody().FindGoal<Goal>() : nullptr;
    // Evaluated left to right, so fill receives an existing goal, object and individual, and a
    // goal that fill refuses is not posted. The individual needs no test here: without one, object
    // is null.
    if (object == nullptr || goal == nullptr || !fill(*goal, *object, *individual))
    {
        return AIAction::kFailed;
    }
    individual->GetBody().SetGoal<Goal>(AIIndividualAction::kMainSlot);
    return AIAction::kRunning;
}

// Finds the goal by type again instead of keeping a pointer from Init. A missing container or goal
// reads as still running, not as a failure.
template <class Goal>
int32_t AwaitUse(AIAgent& agent)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    Goal* goal = container != nullptr ? container->FindGoal<Goal>() : nullptr;
    return goal != nullptr && goal->IsDone() ? AIAction::kDone : AIAction::kRunning;
}

} // namespace

int32_t AIActionUseOrderedObject::Init(AIAgent& agent, float time)
{
    (void)time;
    return PostUse<AIBodyGoalUseOrderedObject>(
        agent,
        [](AIBodyGoalUseOrderedObject& goal, AISpecialObject& object, AIIndividual&)
        {
            // AsOrderedObject gives null for a special object of another kind; returning false
            // then makes PostUse fail instead of posting a goal without an object.
            goal.mObject = object.AsOrderedObject();
            return goal.mObject != nullptr;
        });
}

int32_t AIActionUseOrderedObject::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    return AwaitUse<AIBodyGoalUseOrderedObject>(agent);
}

int32_t AIActionUseIdleObject::Init(AIAgent& agent, float time)
{
    (void)time;
    return PostUse<AIBodyGoalUseIdleObject>(
        agent,
        [](AIBodyGoalUseIdleObject& goal, AISpecialObject& object, AIIndividual& individual)
        {
            goal.mObject = object.AsIdleObject();
            // The idle goal also needs the use value, which has to be set before PostUse posts the
            // goal.
            goal.mUseValue = int32_t(individual.GetSpecialObjectParam());
            return goal.mObject != nullptr;
        });
}

int32_t AIActionUseIdleObject::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    return AwaitUse<AIBodyGoalUseIdleObject>(agent);
}
