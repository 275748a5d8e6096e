/*
 * Has the body collect the individual's special object: Init points the body's collect goal at it
 * and puts the goal in the main slot, and Update then only watches that goal until it ends.
 */
#include "ai/agents/actions/objects/AIActionCollectObject.h"

#include "ai/agents/actions/objects/AISpecialObjectSteps.h"
#include "ai/agents/goals/objects/AISpecialObjectAccess.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "entity/services/AICollectableObject.h"

DROVMARK_DEFINE_CLASS(AIActionCollectObject, AIIndividualAction) {}

int32_t AIActionCollectObject::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    AISpecialObject* object = individual != nullptr ? individual->GetSpecialObject() : nullptr;
    // Reservation, position and object kind are checked before the body goal is touched, so a
    // failed start leaves that goal as it was.
    if (object == nullptr || !AISpecialObjectAccess::IsReservedBy(*object, agent) ||
        !IsInsideBox(AISpecialObjectAccess::GetBox(*object), individual->GetPosition()) ||
        object->AsCollectableObject() == nullptr)
    {
        return kFailed;
    }
    auto* collect = individual->GetBody().FindGoal<AIBodyGoalCollectObject>();
    if (collect == nullptr)
    {
        return kFailed;
    }
    collect->mObject = object->AsCollectableObject();
    individual->GetBody().SetGoal<AIBodyGoalCollectObject>(kMainSlot);
    return kRunning;
}

int32_t AIActionCollectObject::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    auto* individual = RttiCast<AIIndividual>(&agent);
    auto* collect = individual != nullptr ? individual->GetBody().FindGoal<AIBodyGoalCollectObject>() : nullptr;
    // Losing the object or the goal ends the step as done, not as failed.
    if (individual == nullptr || individual->GetSpecialObject() == nullptr || collect == nullptr ||
        !collect->IsActive())
    {
        return kDone;
    }
    return collect->IsDone() ? kDone : kRunning;
}
