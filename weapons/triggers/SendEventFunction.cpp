/*
 * Passes a trigger's firing on as a message. OnInit strips null receivers before connecting to the
 * triggers; OnTriggered then fills one MsgTriggerEvent and sends it to the instigator, if wanted,
 * and to a counted snapshot of the receiver list.
 */
#include "weapons/triggers/SendEventFunction.h"

#include "base/containers/Counted.h"
#include "core/object/AttributeTypes.h"
#include "entity/core/Entity.h"
#include "entity/core/MsgTriggerEvent.h"
#include "weapons/triggers/Trigger.h"

DROVMARK_DEFINE_CLASS(SendEventFunction, TriggeredFunction)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Event Options");
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Event Receivers", CoreObject, DROVMARK_MEMBER(mReceivers));
    DROVMARK_BOOL_ATTRIBUTE("SendEventToInstigator", mSendEventToInstigator, true);
    DROVMARK_ATTRIBUTE(StringAttribute, "Event Name", DROVMARK_MEMBER(mEventName), String());
}

void SendEventFunction::OnTriggered(Entity* instigator, Trigger* trigger, int flank)
{
    MsgTriggerEvent message;
    message.mFlank = flank;
    message.mTrigger = trigger;
    message.mInstigator = instigator;
    message.mEventName = mEventName;
    if (mSendEventToInstigator && instigator != nullptr)
    {
        (void)instigator->SendMessage(message);
    }
    // A receiver's reaction may remove objects, this list's among them: the snapshot keeps each alive.
    Array<Counted<CoreObject>> receivers;
    // Built after the instigator has had the message, so the snapshot reflects whatever its
    // reaction did to mReceivers. Null entries are left out, as the sending loop calls through
    // each one.
    for (CoreObject* receiver : mReceivers)
    {
        if (receiver != nullptr)
        {
            receivers.Add(Counted<CoreObject>(receiver));
        }
    }
    for (const Counted<CoreObject>& receiver : receivers)
    {
        (void)receiver->SendMessage(message);
    }
}

void SendEventFunction::OnInit(MsgInit& message)
{
    // From the end, so a removal cannot carry an untested entry past the index.
    for (int i = mReceivers.GetCount() - 1; i >= 0; --i)
    {
        if (mReceivers[i] == nullptr)
        {
            mReceivers.RemoveAt(i);
        }
    }
    TriggeredFunction::OnInit(message);
}
