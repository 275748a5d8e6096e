#include "ai/agents/AISignal.h"

#include "ai/agents/AISignalType.h"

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
    return mType != nullptr ? mType->mDelay : 6.0f;
}

void AISignal::Forget(const AIObjectRef& object)
{
    if (mAbout1 == object)
    {
        mAbout1 = AIObjectRef();
    }
    if (mAbout2 == object)
    {
        mAbout2 = AIObjectRef();
    }
}
