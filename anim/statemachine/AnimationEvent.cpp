/*
 * Reads, compares and copies the timed text and sound events of an animation. Both kinds begin
 * with their own field, a text or a sound reference, and end with a time and a condition that one
 * shared helper reads. The read order is the file layout, so changing it misreads everything that
 * follows.
 */
#include "anim/statemachine/AnimationEvent.h"

#include "anim/statemachine/AnimationSoundTable.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/Resource.h"

#include <bit>

DROVMARK_DEFINE_TYPE_RECORD(AnimationEvent, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

DROVMARK_DEFINE_TYPE_RECORD(AnimationSoundEvent, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

namespace
{
constexpr uint32_t kWordAlignment = 4;

// The event's time and its condition, the fields both records end with.
void ReadTimeAndCondition(CoreStreamReader& reader, float& time, SharedExpression& condition)
{
    uint32_t timeBits = 0;
    reader.ReadAlignedWord(timeBits);
    // The file stores the float's raw bits, so they are reinterpreted, not converted: 0x3F800000
    // becomes 1.0.
    time = std::bit_cast<float>(timeBits);
    String text;
    reader.ReadStringReference(text);
    condition.SetSource(text);
    reader.AlignBlock(kWordAlignment);
}
} // namespace

// AnimationEvent.

void AnimationEvent::ReadBinary(CoreStreamReader& reader)
{
    reader.ReadStringReference(mText);
    reader.AlignBlock(kWordAlignment);
    ReadTimeAndCondition(reader, mTime, mCondition);
}

bool AnimationEvent::operator==(const AnimationEvent& other) const
{
    // Times are compared exactly, without a tolerance.
    return mTime == other.mTime && mText == other.mText && mCondition == other.mCondition;
}

// AnimationSoundEvent.

// Defined here, where the handle's class is complete.
AnimationSoundEvent::AnimationSoundEvent(const AnimationSoundEvent& other) = default;
AnimationSoundEvent& AnimationSoundEvent::operator=(const AnimationSoundEvent& other) = default;
AnimationSoundEvent::~AnimationSoundEvent() = default;

void AnimationSoundEvent::ReadBinary(CoreStreamReader& reader)
{
    // The reference is stored (and counted) once the whole file is read, into the handle's pointer in place.
    reader.ReadObjectReference(reinterpret_cast<void**>(&mSound), &Resource::StaticClassDescriptor, nullptr, true);
    reader.AlignBlock(kWordAlignment);
    // The slot is not in the file; a newly built event keeps kNoSlot after reading.
    ReadTimeAndCondition(reader, mTime, mCondition);
}

bool AnimationSoundEvent::operator==(const AnimationSoundEvent& other) const
{
    // The slot counts as well, so an event moved into the sound table differs from its unloaded
    // twin.
    return mSound == other.mSound && mSlot == other.mSlot && mTime == other.mTime && mCondition == other.mCondition;
}

void AnimationSoundEvent::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    if (mSound != nullptr && mSound.Get() == oldObject)
    {
        SetSound(RttiCast<Resource>(newObject));
    }
}

void AnimationSoundEvent::CollectReferences(Array<CoreObject*>& list)
{
    // Reports only the sound this event holds itself; one reached through its slot is left out.
    if (mSound != nullptr)
    {
        list.Add(mSound.Get());
    }
}

void AnimationSoundEvent::SetSound(Resource* sound)
{
    mSound.Reset(sound);
}

Resource* AnimationSoundEvent::ResolveSound() const
{
    // The event's own sound wins, and the slot is consulted only when there is none.
    return mSound != nullptr ? mSound.Get() : AnimationSoundTable::Get(mSlot);
}
