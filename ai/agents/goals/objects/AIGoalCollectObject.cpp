/*
 * Rates the fetching of a collectable, with an order taking precedence over the individual's own
 * search. The search goes through the virtual FindObject, so a derived goal can change what is
 * looked for without touching the rating.
 */
#include "ai/agents/goals/objects/AIGoalCollectObject.h"

#include "ai/agents/AICommand.h"
#include "ai/agents/actions/objects/AIActionPickCollectableObject.h"

DROVMARK_DEFINE_CLASS(AIGoalCollectObject, AIGoalCommandActivated) {}

AICollectableChoice AIGoalCollectObject::FindObject(AIAgent& agent)
{
    return FindCollectableObject(agent, GatherCollectableSearchArea(agent));
}

void AIGoalCollectObject::Evaluate(AIAgent& agent, const AITimeSlice& slice)
{
    (void)slice;
    // Returning here also spares the search while an order stands.
    if (AcceptsCurrentCommand(agent))
    {
        mPriority = EvaluateCommandPriority(agent);
        return;
    }
    const AICollectableChoice choice = FindObject(agent);
    // A choice without an object is the search's way of saying that nothing was found; its urgency
    // is not looked at then.
    if (choice.mObject == nullptr)
    {
        mPriority = GetPriorityBand(11, 0.0f);
        return;
    }
    mPriority = choice.mUrgent ? GetPriorityBand(2, 0.0f) : GetPriorityBand(8, 0.0f);
}

int32_t AIGoalCollectObject::AcceptsCommand(const AICommand& command)
{
    return command.mType == AICommand::kCollectObject ? 1 : 0;
}
