/*
 * Tracks whether an ordered object has really been used, so that an interrupted use still finishes
 * its order. UpdateUsed latches that fact during Evaluate and again when the goal or plan ends.
 * The ending hooks must do their work before the base class, which may clear the held object that
 * UpdateUsed reads.
 */
#include "ai/agents/goals/objects/AIGoalUseOrderedObject.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/goals/objects/AISpecialObjectAccess.h"

DROVMARK_DEFINE_CLASS(AIGoalUseOrderedObject, AIGoalUseSpecialObject) {}

void AIGoalUseOrderedObject::UpdateUsed(AIAgent& agent)
{
    AISpecialObject* object = GetHeldObject(agent);
    // Nothing here sets the flag back, so a use counts even after the individual has left the
    // object.
    if (!mUsed && agent.GetCurrentGoal() == this && object != nullptr &&
        AISpecialObjectAccess::IsReservedBy(*object, agent) &&
        (AISpecialObjectAccess::IsMounted(*object) || AISpecialObjectAccess::IsBeingMounted(*object)))
    {
        mUsed = true;
    }
}

void AIGoalUseOrderedObject::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    UpdateUsed(agent);
    if (!CheckReservation(agent))
    {
        mPriority = EvaluateCommandPriority(agent);
    }
}

void AIGoalUseOrderedObject::EndUsed(AIAgent& agent)
{
    // Checked once more because mounting may have begun since the last Evaluate.
    UpdateUsed(agent);
    if (mUsed && AcceptsCurrentCommand(agent))
    {
        (void)static_cast<AIDirectableAgent&>(agent).CompleteCurrentCommand();
    }
}

void AIGoalUseOrderedObject::Deactivate(AIAgent& agent, float time)
{
    EndUsed(agent);
    AIGoalUseSpecialObject::Deactivate(agent, time);
}

void AIGoalUseOrderedObject::OnPlanSucceeded(AIAgent& agent, float time)
{
    UpdateUsed(agent);
    // A success completes the order whether or not a use was noticed.
    if (AcceptsCurrentCommand(agent))
    {
        (void)static_cast<AIDirectableAgent&>(agent).CompleteCurrentCommand();
    }
    AIGoalUseSpecialObject::OnPlanSucceeded(agent, time);
}

void AIGoalUseOrderedObject::OnPlanFailed(AIAgent& agent, float time)
{
    EndUsed(agent);
    AIGoalUseSpecialObject::OnPlanFailed(agent, time);
}

int32_t AIGoalUseOrderedObject::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kUseOrderedObject ? 1 : 0;
}

void AIGoalUseOrderedObject::ReadCommand(const AICommand& command, AIAgent& agent)
{
    (void)command;
    (void)agent;
    // Without this reset, the use made under an earlier order would let a failure complete the new
    // one.
    mUsed = false;
}
