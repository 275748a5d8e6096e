/*
 * Turns the names of a goal and its plan steps into classes once, when the resource is
 * initialised, and later builds a new goal with its own steps from those classes for each caller.
 * Names are checked in the first stage, so creation has just null results to handle.
 */
#include "ai/agents/AIBehaviourResource.h"

#include "ai/agents/AIAction.h"
#include "ai/agents/AIClassResolution.h"
#include "ai/agents/AIGoal.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"

DROVMARK_DEFINE_CLASS(AIBehaviourResource, Resource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(StringAttribute, "Goal", DROVMARK_MEMBER(mGoalName), String());
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Plan", DROVMARK_MEMBER(mPlanNames));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

void AIBehaviourResource::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    mGoalClass = ResolveAIClass("behaviour", GetName(), "AIGoal", mGoalName, &AIGoal::StaticClassDescriptor);
    // Emptied first, so a second initialisation does not append the steps twice.
    mPlanClasses.Clear(false);
    for (const String& name : mPlanNames)
    {
        if (ClassDescriptor* step =
                ResolveAIClass("behaviour", GetName(), "AIAction", name, &AIAction::StaticClassDescriptor))
        {
            mPlanClasses.Add(step);
        }
    }
}

AIGoal* AIBehaviourResource::CreateGoal(ObjectDatabase* database) const
{
    if (mGoalClass == nullptr)
    {
        return nullptr;
    }
    SendCreateCallback created(database);
    auto* goal = RttiCast<AIGoal>(ClassRegistry::CreateObject(mGoalClass, created));
    if (goal == nullptr)
    {
        return nullptr;
    }
    goal->mPlan.mSteps.Reserve(mPlanClasses.GetCount());
    for (ClassDescriptor* stepClass : mPlanClasses)
    {
        // A step that cannot be created is skipped, and the plan keeps the others in their order.
        if (auto* step = RttiCast<AIAction>(ClassRegistry::CreateObject(stepClass, created)))
        {
            goal->mPlan.Append(step);
        }
    }
    return goal;
}
