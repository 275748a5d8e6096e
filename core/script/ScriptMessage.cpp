/*
 * Script messages are built through the class registry, filled, and held by a queue with two
 * lists. PostMessage puts a message straight into the ready list, while AddDelayedMessage puts it
 * into the delayed list, where Update counts it down and moves it over once its time is up.
 * Scripts see only the ready list, through GetMessageCount and GetMessage, until
 * ClearReadyMessages empties it. Both lists keep their messages alive, and each message keeps its
 * sender and object alive, so ReplaceReferences has to walk both lists when one object takes
 * another's place.
 */
#include "core/script/ScriptMessage.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"

DROVMARK_DEFINE_CLASS(ScriptMessage, CoreObject)
{
    DROVMARK_CLASS_FLAGS(1);
    DROVMARK_SCRIPT_METHOD(GetID, "", "s");
    DROVMARK_SCRIPT_METHOD(GetSender, "", "o");
    DROVMARK_SCRIPT_METHOD(GetObject, "", "o");
    DROVMARK_SCRIPT_METHOD(GetSenderName, "", "s");
    DROVMARK_SCRIPT_METHOD(GetObjectName, "", "s");
    DROVMARK_SCRIPT_METHOD(GetCustomData, "", "s");
}

DROVMARK_DEFINE_CLASS(DelayedScriptMessage, ScriptMessage)
{
    DROVMARK_CLASS_FLAGS(1);
}

DROVMARK_DEFINE_CLASS(ScriptMessageQueue, CoreObject)
{
    // The signature letters follow the parameters of the Script... method: f delay, s id, o
    // sender, o object. Changing a parameter there means changing its letter here. An argument the
    // script leaves out arrives as 0, "" or null.
    DROVMARK_NAMED_SCRIPT_METHOD("AddDelayedMessage", ScriptAddDelayedMessage, "fsoo", "");
    DROVMARK_NAMED_SCRIPT_METHOD("AddDelayedMessageCustom", ScriptAddDelayedMessageCustom, "fsoos", "");
    DROVMARK_SCRIPT_METHOD(GetMessageCount, "", "i");
    DROVMARK_SCRIPT_METHOD(GetMessage, "i", "o");
}

namespace
{
// A message of the class, after its MsgCreate and MsgInit for the current database.
template <typename T>
T* CreateMessage()
{
    SendCreateInitCallback callback(gGlobalContext.mDatabase);
    // The cast relies on the descriptor being T's own. The result can be null, which both callers
    // check before they fill the message.
    return static_cast<T*>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
}

void Fill(ScriptMessage* message, const String& id, CoreObject* sender, CoreObject* object, const String& customData)
{
    message->SetID(id);
    message->SetSender(sender);
    message->SetObject(object);
    message->SetCustomData(customData);
}
} // namespace

// ScriptMessage

// The members go in the order the message gives its data back: custom data, object, sender.
ScriptMessage::~ScriptMessage() = default;

String ScriptMessage::GetSenderName() const
{
    // The name is read at the time of the call, so a sender renamed after the message was posted
    // shows its new name.
    return mSender != nullptr ? mSender->GetName() : String::Empty;
}

String ScriptMessage::GetObjectName() const
{
    return mObject != nullptr ? mObject->GetName() : String::Empty;
}

void ScriptMessage::SetSender(CoreObject* sender)
{
    mSender.Reset(sender);
}

void ScriptMessage::SetObject(CoreObject* object)
{
    mObject.Reset(object);
}

// ScriptMessageQueue

// The delayed messages go first, then the ready ones (the members' order).
ScriptMessageQueue::~ScriptMessageQueue() = default;

void ScriptMessageQueue::PostMessage(const String& id, CoreObject* sender, CoreObject* object, const String& customData)
{
    ScriptMessage* message = CreateMessage<ScriptMessage>();
    if (message == nullptr)
    {
        return;
    }
    Fill(message, id, sender, object, customData);
    // From here on the list's reference keeps the message alive.
    mReady.Add(Counted<ScriptMessage>(message));
}

void ScriptMessageQueue::AddDelayedMessage(const String& id, CoreObject* sender, CoreObject* object,
                                           const String& customData, float delay)
{
    DelayedScriptMessage* message = CreateMessage<DelayedScriptMessage>();
    if (message == nullptr)
    {
        return;
    }
    Fill(message, id, sender, object, customData);
    message->SetDelay(delay);
    mDelayed.Add(Counted<DelayedScriptMessage>(message));
}

void ScriptMessageQueue::Update(float elapsed)
{
    // Walking backwards lets RemoveAt(i) shift only entries already counted down; a forward walk
    // would skip the one after each removal. With delays 1.0 and 0.5 and 0.5 elapsed, the second
    // reaches 0 and moves over, while the first stays with 0.5 left.
    for (int i = mDelayed.GetCount() - 1; i >= 0; --i)
    {
        DelayedScriptMessage* message = mDelayed[i].Get();
        message->SetDelay(message->GetDelay() - elapsed);
        if (message->GetDelay() <= 0.0f)
        {
            // The ready list takes its reference before the delayed list drops its own; in the
            // other order the message could lose its last reference between the two.
            mReady.Add(Counted<ScriptMessage>(message));
            mDelayed.RemoveAt(i);
            if (mDelayed.IsEmpty())
            {
                // The list can only become empty at i == 0, so the loop ends right after this.
                mDelayed.Clear(false);
            }
        }
    }
}

void ScriptMessageQueue::ClearReadyMessages()
{
    mReady.Clear(false);
}

void ScriptMessageQueue::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    CoreObject::ReplaceReferences(oldObject, newObject);
    if (oldObject == newObject)
    {
        return;
    }
    // Sender and object are tested separately, since one object may fill both roles in a message.
    auto replace = [&](ScriptMessage* message)
    {
        if (message->GetSender() == oldObject)
        {
            message->SetSender(newObject);
        }
        if (message->GetObject() == oldObject)
        {
            message->SetObject(newObject);
        }
    };
    for (const Counted<ScriptMessage>& message : mReady)
    {
        replace(message.Get());
    }
    for (const Counted<DelayedScriptMessage>& message : mDelayed)
    {
        replace(message.Get());
    }
}

void ScriptMessageQueue::ScriptAddDelayedMessage(float delay, const String& id, CoreObject* sender, CoreObject* object)
{
    // Scripts give the delay first, the queue's own method takes it last.
    AddDelayedMessage(id, sender, object, String::Empty, delay);
}

void ScriptMessageQueue::ScriptAddDelayedMessageCustom(float delay, const String& id, CoreObject* sender,
                                                       CoreObject* object, const String& customData)
{
    AddDelayedMessage(id, sender, object, customData, delay);
}

ScriptMessage* ScriptMessageQueue::GetMessage(int index) const
{
    // The pointer is borrowed from the list, whose reference goes away with ClearReadyMessages.
    return index >= 0 && index < mReady.GetCount() ? mReady[index].Get() : nullptr;
}
