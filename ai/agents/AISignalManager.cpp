/*
 * Finds the signal type for a line and voice, and keeps a ring of said lines against which new
 * ones are tested for repeats. MayBeSaid only reads the ring; a line counts as said once Record
 * has stored it. The Forget methods clear pointers and references but leave the slots in place, so
 * a forgotten speaker's line still blocks repeats.
 */
#include "ai/agents/AISignalManager.h"

#include "ai/agents/AISignalType.h"

DROVMARK_DEFINE_CLASS(AISignalManager, ObjectManager) {}

AISignalManager::AISignalManager() : ObjectManager(&AISignalType::StaticClassDescriptor) {}

AISignalManager::~AISignalManager() = default;

AISignalType* AISignalManager::FindType(const String& name, int32_t voice) const
{
    if (voice < 0)
    {
        return nullptr;
    }
    for (ObjectManagerIterator it = Begin(&AISignalType::StaticClassDescriptor); it.IsValid(); it.Next())
    {
        auto* type = RttiCast<AISignalType>(it.GetObject());
        if (type != nullptr && type->mVoiceId == voice && type->GetName() == name)
        {
            return type;
        }
    }
    return nullptr;
}

bool AISignalManager::MayBeSaid(const AISignal& signal, const AIObjectRef& sender) const
{
    if (signal.mType == nullptr)
    {
        return false;
    }
    // Tested before the sender rule, so an urgent line may even be about its own sender.
    if (signal.IsUrgent())
    {
        return true;
    }
    if (sender.mObject != nullptr && signal.mAbout1 == sender)
    {
        return false;
    }
    const String name = signal.mType->GetName();
    const float delay = signal.GetDelay();
    for (int32_t i = 0; i < kRingSize; ++i)
    {
        // Walks from the newest slot back: with mNext at 3, i = 0 reads slot 2 and i = 3 wraps to
        // slot 49.
        const AISignal& slot = mSaid[(mNext + kRingSize - 1 - i) % kRingSize];
        if (slot.mType == nullptr)
        {
            return true;
        }
        const float age = signal.mTime - slot.mTime;
        // Because this ends the search first, a Delay above kMemory acts as kMemory. With a Delay
        // of 6, a line said at 100 is refused again at 105 and allowed at 107.
        if (age > kMemory)
        {
            return true;
        }
        if (age <= delay && slot.mType->GetName() == name)
        {
            return false;
        }
    }
    return true;
}

void AISignalManager::Record(const AISignal& signal, float time)
{
    mSaid[mNext] = signal;
    // Ages count from when the line was said, not from when the signal was made.
    mSaid[mNext].mTime = time;
    mNext = (mNext + 1) % kRingSize;
}

void AISignalManager::ForgetAgent(AIAgent* agent, const AIObjectRef& object)
{
    for (AISignal& slot : mSaid)
    {
        if (slot.mSender == agent)
        {
            slot.mSender = nullptr;
        }
        if (object.mObject != nullptr)
        {
            slot.Forget(object);
        }
    }
}

void AISignalManager::ForgetObject(const AIObjectRef& object)
{
    for (AISignal& slot : mSaid)
    {
        slot.Forget(object);
    }
}
