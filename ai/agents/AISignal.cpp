/*
 * Answers a radio line's properties from its type, drops references to objects, and moves the line
 * to and from a checkpoint. Save and Load share one field order, so a change to either must be
 * made in both. Load fills a local record and assigns it only after the last check.
 */
#include "ai/agents/AISignal.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AICheckpointForms.h"
#include "ai/agents/AISignalType.h"
#include "core/object/CheckpointStream.h"

String AISignal::GetSubtitle() const
{
    return mType != nullptr ? mType->mSubtitle : String();
}

String AISignal::GetSoundName() const
{
    return mType != nullptr ? mType->mSoundName : String();
}

int32_t AISignal::GetGestureId() const
{
    return mType != nullptr ? mType->mGestureId : -1;
}

int32_t AISignal::GetGestureDirection() const
{
    return mType != nullptr ? mType->mGestureDirection : AISignalType::kGestureNone;
}

float AISignal::GetPriority() const
{
    return mType != nullptr ? mType->mPriority : 0.0f;
}

float AISignal::GetLifetime() const
{
    return mType != nullptr ? mType->mLifetime : 0.0f;
}

float AISignal::GetDelay() const
{
    // The same 6 seconds that AISignalType has as its default Delay.
    return mType != nullptr ? mType->mDelay : 6.0f;
}

void AISignal::Forget(const AIObjectRef& object)
{
    if (mAbout1 == object)
    {
        mAbout1 = AIObjectRef();
    }
    // Tested apart from the first, since both references may name the same object.
    if (mAbout2 == object)
    {
        mAbout2 = AIObjectRef();
    }
}

void AISignal::Save(CheckpointStream& stream) const
{
    stream.WriteObjectId(mType);
    WriteFloat(stream, mTime);
    stream.WriteObjectId(mSender);
    WriteAIObjectRef(stream, mAbout1);
    WriteAIObjectRef(stream, mAbout2);
}

bool AISignal::Load(CheckpointStream& stream)
{
    AISignal loaded;
    CoreObject* type = stream.ReadObjectId();
    loaded.mType = RttiCast<AISignalType>(type);
    // The cast gives null for an object of another class, so only a non-null object with a null
    // cast is refused; a line saved without a type loads again without one.
    if (type != nullptr && loaded.mType == nullptr)
    {
        return stream.FailRead("Corrupt save game, a radio line's type is the %s \"%s\"",
                               type->GetClassDescriptor()->GetName().GetText(), type->GetName().GetText());
    }
    (void)ReadFloat(stream, loaded.mTime);
    CoreObject* sender = stream.ReadObjectId();
    loaded.mSender = RttiCast<AIAgent>(sender);
    if (sender != nullptr && loaded.mSender == nullptr)
    {
        return stream.FailRead("Corrupt save game, a radio line's speaker is the %s \"%s\"",
                               sender->GetClassDescriptor()->GetName().GetText(), sender->GetName().GetText());
    }
    // HasReadFailed also catches a failure in the earlier reads, such as the time, whose own
    // result is dropped.
    if (!ReadAIObjectRef(stream, loaded.mAbout1) || !ReadAIObjectRef(stream, loaded.mAbout2) || stream.HasReadFailed())
    {
        return false;
    }
    *this = loaded;
    return true;
}
