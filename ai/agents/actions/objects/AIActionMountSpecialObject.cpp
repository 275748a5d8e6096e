/*
 * Drives the body's mount and unmount goals for the special object stored on the individual. Both
 * actions step through the state constants of the mount action and look the object up anew on each
 * call, so an object that has gone ends them: mounting then fails, while unmounting counts as
 * done. Mounting posts its goal in the first update and afterwards polls the object, not the goal,
 * for the outcome. Unmounting ends by releasing the reservation and clearing the individual's link
 * to the object.
 */
#include "ai/agents/actions/objects/AIActionMountSpecialObject.h"

#include "ai/agents/actions/objects/AISpecialObjectSteps.h"
#include "ai/agents/goals/objects/AISpecialObjectAccess.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/goals/AIBodyGoal.h"

DROVMARK_DEFINE_CLASS(AIActionMountSpecialObject, AIIndividualAction) {}
DROVMARK_DEFINE_CLASS(AIActionUnmountSpecialObject, AIIndividualAction) {}

namespace
{

// Null both when the agent is not an individual and when it holds no object, so a non-null result
// also proves the static casts to AIIndividual in the callers.
AISpecialObject* HeldObject(AIAgent& agent)
{
    auto* individual = RttiCast<AIIndividual>(&agent);
    return individual != nullptr ? individual->GetSpecialObject() : nullptr;
}

// Casts without a check of its own: call it only after HeldObject has returned an object.
void Forget(AIAgent& agent)
{
    static_cast<AIIndividual&>(agent).SetSpecialObject(nullptr, String(), 0);
}

} // namespace

int32_t AIActionMountSpecialObject::Init(AIAgent& agent, float time)
{
    (void)time;
    AISpecialObject* object = HeldObject(agent);
    if (object == nullptr || !AISpecialObjectAccess::IsReserved(*object) ||
        !AISpecialObjectAccess::IsReservedBy(*object, agent))
    {
        return kFailed;
    }
    // The objects keep one box, whatever use point is stored.
    if (!IsInsideBox(AISpecialObjectAccess::GetBox(*object), static_cast<AIIndividual&>(agent).GetPosition()))
    {
        return kFailed;
    }
    mState = kStart;
    return kRunning;
}

int32_t AIActionMountSpecialObject::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    AISpecialObject* object = HeldObject(agent);
    if (object == nullptr)
    {
        return kFailed;
    }
    auto& individual = static_cast<AIIndividual&>(agent);
    if (mState == kStart)
    {
        auto* mount = individual.GetBody().FindGoal<AIBodyGoalMountObject>();
        if (mount == nullptr)
        {
            return kFailed;
        }
        // SetGoal takes just the goal's type and the slot, so the object and the mount point have
        // to be in the goal beforehand.
        mount->mObject = object;
        mount->mMountName = individual.GetSpecialObjectPoint();
        individual.GetBody().SetGoal<AIBodyGoalMountObject>(kMainSlot);
        mState = kMounting;
        return kRunning;
    }
    if (mState == kMounting)
    {
        if (AISpecialObjectAccess::IsMounted(*object))
        {
            mState = kFinished;
            return kDone;
        }
        return kRunning;
    }
    // An update after kFinished, without a new Init, ends here.
    return kFailed;
}

int32_t AIActionUnmountSpecialObject::Init(AIAgent& agent, float time)
{
    (void)time;
    AISpecialObject* object = HeldObject(agent);
    if (object == nullptr)
    {
        return kDone;
    }
    const bool own = AISpecialObjectAccess::IsReservedBy(*object, agent);
    // While the object is occupied the body has to leave it first, so the release is left to
    // Update. An object that is vacant, or reserved by another, needs no work from the body and
    // Init finishes at once.
    if (own && !AISpecialObjectAccess::IsVacant(*object))
    {
        mState = AIActionMountSpecialObject::kStart;
        return kRunning;
    }
    // A reservation that is not the individual's own is left alone; the link to the object is
    // dropped in either case.
    if (own)
    {
        AISpecialObjectAccess::Release(*object, agent);
    }
    Forget(agent);
    return kDone;
}

int32_t AIActionUnmountSpecialObject::Update(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    AISpecialObject* object = HeldObject(agent);
    if (object == nullptr)
    {
        return kDone;
    }
    // The reservation may have been lost since Init. There is nothing to release then, and
    // clearing the link is enough.
    if (!AISpecialObjectAccess::IsReservedBy(*object, agent))
    {
        Forget(agent);
        return kDone;
    }
    if (mState != AIActionMountSpecialObject::kStart)
    {
        return kFailed;
    }
    auto& individual = static_cast<AIIndividual&>(agent);
    if (auto* unmount = individual.GetBody().FindGoal<AIBodyGoalUnmountObject>())
    {
        unmount->mObject = object;
        individual.GetBody().SetGoal<AIBodyGoalUnmountObject>(kMainSlot);
    }
    if (AISpecialObjectAccess::IsVacant(*object))
    {
        AISpecialObjectAccess::Release(*object, agent);
        Forget(agent);
        mState = AIActionMountSpecialObject::kFinished;
        return kDone;
    }
    return kRunning;
}
