/*
 * Keeps the individual's special object and its reservation in step with the goal's life.
 * CheckReservation lets a derived Evaluate notice a loss, and ReleaseObject is run by each ending
 * hook after the base class. An object still in use survives these hooks, so its pointer can
 * outlast the goal.
 */
#include "ai/agents/goals/objects/AIGoalUseSpecialObject.h"

#include "ai/agents/goals/objects/AISpecialObjectAccess.h"
#include "ai/agents/individual/AIIndividual.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AIGoalUseSpecialObject, AIGoalCommandActivated) {}

AISpecialObject* AIGoalUseSpecialObject::GetHeldObject(AIAgent& agent)
{
    auto* individual = RttiCast<AIIndividual>(&agent);
    return individual != nullptr ? individual->GetSpecialObject() : nullptr;
}

bool AIGoalUseSpecialObject::CheckReservation(AIAgent& agent)
{
    // Before the goal runs, nothing needs to be held yet, so a missing object is no loss.
    if (agent.GetCurrentGoal() != this)
    {
        return false;
    }
    AISpecialObject* object = GetHeldObject(agent);
    if (object != nullptr && AISpecialObjectAccess::IsReservedBy(*object, agent))
    {
        return false;
    }
    mPriority = GetPriorityBand(11, 0.0f);
    return true;
}

void AIGoalUseSpecialObject::ReleaseObject(AIAgent& agent)
{
    auto* individual = RttiCast<AIIndividual>(&agent);
    AISpecialObject* object = individual != nullptr ? individual->GetSpecialObject() : nullptr;
    if (object == nullptr)
    {
        return;
    }
    const bool beingMounted = AISpecialObjectAccess::IsBeingMounted(*object);
    const bool mounted = AISpecialObjectAccess::IsMounted(*object);
    const bool reserved = AISpecialObjectAccess::IsReservedBy(*object, agent);
    // The object is kept while mounting goes on with either sign of a hold, or once it is mounted
    // under this individual's reservation. Mounted without that reservation means somebody else is
    // on it, so only the pointer is dropped.
    if ((beingMounted && (mounted || reserved)) || (!beingMounted && mounted && reserved))
    {
        return;
    }
    // The reservation is given back only for an object that was reserved but not yet mounted.
    if (!beingMounted && !mounted && reserved)
    {
        AISpecialObjectAccess::Release(*object, agent);
    }
    // Clearing comes last, since the release above still needs the object.
    individual->SetSpecialObject(nullptr, String(), 0);
}

void AIGoalUseSpecialObject::Deactivate(AIAgent& agent, float time)
{
    AIGoalCommandActivated::Deactivate(agent, time);
    ReleaseObject(agent);
}

void AIGoalUseSpecialObject::OnPlanSucceeded(AIAgent& agent, float time)
{
    AIGoalCommandActivated::OnPlanSucceeded(agent, time);
    ReleaseObject(agent);
}

void AIGoalUseSpecialObject::OnPlanFailed(AIAgent& agent, float time)
{
    AIGoalCommandActivated::OnPlanFailed(agent, time);
    ReleaseObject(agent);
}
