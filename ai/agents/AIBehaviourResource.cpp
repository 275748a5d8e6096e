#include "ai/agents/AIBehaviourResource.h"

#include "ai/agents/AIAction.h"
#include "ai/agents/AIGoal.h"
#include "base/system/Report.h"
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

namespace
{

// The class registered as prefix + name when it can be made and is of the base's family; null otherwise, with a
// report when a class of that name exists but is not one to make.
ClassDescriptor* ResolveClass(const AIBehaviourResource& behaviour, const char* prefix, const String& name,
                              const ClassDescriptor* base)
{
    ClassDescriptor* found = ClassRegistry::FindClass(String(prefix) + name);
    if (found == nullptr)
    {
        return nullptr;
    }
    const RttiNode* record = found->GetRttiNode();
    if (!found->IsKindOf(base) || record == nullptr || record->IsAbstract() || found->GetCreateFunction() == nullptr)
    {
        ReportUnder("AI", "The behaviour '%s' names the class %s%s, which is no %s to make: it is left out",
                    behaviour.GetName().GetText(), prefix, name.GetText(), base->GetName().GetText());
        return nullptr;
    }
    return found;
}

} // namespace

void AIBehaviourResource::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    mGoalClass = ResolveClass(*this, "AIGoal", mGoalName, &AIGoal::StaticClassDescriptor);
    mPlanClasses.Clear(false);
    for (const String& name : mPlanNames)
    {
        if (ClassDescriptor* step = ResolveClass(*this, "AIAction", name, &AIAction::StaticClassDescriptor))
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
        if (auto* step = RttiCast<AIAction>(ClassRegistry::CreateObject(stepClass, created)))
        {
            goal->mPlan.Append(step);
        }
    }
    return goal;
}
