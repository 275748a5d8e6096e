#include "weapons/triggers/TriggeredFunction.h"

#include "core/object/MsgBase.h"
#include "weapons/triggers/Trigger.h"
#include "weapons/triggers/TriggerManager.h"

DROVMARK_DEFINE_CLASS(TriggeredFunction, CoreObject)
{
    DROVMARK_BASE(StateObject);
    DROVMARK_ATTRIBUTE_CATEGORY("Trigger Options");
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("InputTriggers", Trigger, DROVMARK_MEMBER(mInputTriggers));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

TriggeredFunction::~TriggeredFunction()
{
    // Destroyed without leaving a database first (a level torn down whole): the triggers must not keep it.
    DisconnectInputs();
}

String TriggeredFunction::GetName() const
{
    return mName.GetLength() != 0 ? mName : CoreObject::GetName();
}

bool TriggeredFunction::SetName(const String& name)
{
    mName = name;
    return true;
}

void TriggeredFunction::OnAddedToDatabase(ObjectDatabase* database)
{
    CoreObject::OnAddedToDatabase(database);
    if (TriggerManager* manager = TriggerManager::GetCurrent())
    {
        manager->AddFunction(this);
    }
}

void TriggeredFunction::OnRemovedFromDatabase(ObjectDatabase* database)
{
    // The triggers hold their outputs by plain pointer: a function that leaves the level leaves them too, or a trigger
    // would fire it after it is gone.
    DisconnectInputs();
    CoreObject::OnRemovedFromDatabase(database);
    if (TriggerManager* manager = TriggerManager::GetCurrent())
    {
        manager->RemoveFunction(this);
    }
}

void TriggeredFunction::Update(float) {}

void TriggeredFunction::OnTriggered(Entity*, Trigger*, int) {}

float TriggeredFunction::GetUpdateDelay()
{
    return kNeverDue;
}

void TriggeredFunction::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    // From the last entry, so that dropping an empty one moves only entries already seen.
    for (int i = mInputTriggers.GetCount() - 1; i >= 0; --i)
    {
        if (mInputTriggers[i] == nullptr)
        {
            mInputTriggers.RemoveAt(i);
        }
        else
        {
            mInputTriggers[i]->AddOutput(this);
        }
    }
}

bool TriggeredFunction::IsActive()
{
    return true;
}

void TriggeredFunction::AddInputTrigger(Trigger* trigger)
{
    if (trigger == nullptr)
    {
        return;
    }
    for (Trigger* input : mInputTriggers)
    {
        if (input == trigger)
        {
            return;
        }
    }
    mInputTriggers.Add(trigger);
    trigger->AddOutput(this);
}

void TriggeredFunction::RemoveInputTrigger(Trigger* trigger)
{
    for (int i = 0; i < mInputTriggers.GetCount(); ++i)
    {
        if (mInputTriggers[i] == trigger)
        {
            mInputTriggers.RemoveAt(i);
            if (trigger != nullptr)
            {
                trigger->RemoveOutput(this);
            }
            return;
        }
    }
}

void TriggeredFunction::ForgetInputTrigger(Trigger* trigger)
{
    for (int i = mInputTriggers.GetCount() - 1; i >= 0; --i)
    {
        if (mInputTriggers[i] == trigger)
        {
            mInputTriggers.RemoveAt(i);
        }
    }
}

void TriggeredFunction::DisconnectInputs()
{
    // One entry per registration: a trigger listed twice holds the function twice.
    while (mInputTriggers.GetCount() != 0)
    {
        RemoveInputTrigger(mInputTriggers.GetLast());
    }
}
