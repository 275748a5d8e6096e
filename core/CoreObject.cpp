/*
 * Binds the creation and initialization messages to their handlers, counts references and
 * dispatches messages through the receiver's class descriptor.
 */
#include "core/CoreObject.h"

#include "core/MsgBase.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(CoreObject, SerializableObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_MESSAGE_HANDLER(MsgCreate, InitAttributes);
    DROVMARK_MESSAGE_HANDLER(MsgInit, ApplyAttributes);
}

CoreObject::~CoreObject() = default;

void CoreObject::Release()
{
    // Decrementing the whole word leaves the flag bits alone while the count is at least 1, as
    // nothing is borrowed from them.
    --mReferenceWord;
    if ((mReferenceWord & kReferenceCountMask) == 0)
    {
        delete this;
    }
}

MessageHandler CoreObject::FindHandler(const CoreObject* receiver, const MsgBase& message)
{
    // The key is the name hash of the message's own class.
    return receiver->GetClassDescriptor()->FindMessageHandler(message.GetClassDescriptor()->GetNameHash());
}

bool CoreObject::SendMessage(MsgBase& message)
{
    MessageHandler handler = FindHandler(this, message);
    if (handler == nullptr)
    {
        return false;
    }
    handler(this, message);
    return true;
}

void CoreObject::InitAttributes(MsgCreate&) {}

void CoreObject::ApplyAttributes(MsgInit&) {}
