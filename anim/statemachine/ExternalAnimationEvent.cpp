/*
 * Implements two event types that carry a counted reference to the animation they belong to, one
 * for plain events and one for sound events. Both delegate to the same two helpers for reading and
 * replacing that reference and leave the rest of the record to their base class. The animation is
 * not yet available when ReadBinary returns, because the reader fills the handle in later.
 */
#include "anim/statemachine/ExternalAnimationEvent.h"

#include "anim/statemachine/AnimationResource.h"
#include "core/objectfile/CoreStreamReader.h"

DROVMARK_DEFINE_TYPE_RECORD(ExternalAnimationEvent, false)
{
    DROVMARK_TYPE_RECORD_BASE(AnimationEvent);
}

DROVMARK_DEFINE_TYPE_RECORD(ExternalAnimationSoundEvent, false)
{
    DROVMARK_TYPE_RECORD_BASE(AnimationSoundEvent);
}

namespace
{
constexpr uint32_t kWordAlignment = 4;

// The cast relies on the handle being laid out as a bare pointer. Since the reader keeps its
// address for later, the event must not move before the file is completely read.
void ReadAnimation(CoreStreamReader& reader, Counted<AnimationResource>& animation)
{
    // Stored (and counted) once the whole file is read, into the handle's pointer in place.
    reader.ReadObjectReference(reinterpret_cast<void**>(&animation), &AnimationResource::StaticClassDescriptor, nullptr,
                               true);
    reader.AlignBlock(kWordAlignment);
}

void ReplaceAnimation(Counted<AnimationResource>& animation, CoreObject* oldObject, CoreObject* newObject)
{
    // The null test matters when oldObject is null: without it, an empty handle would match and
    // receive newObject.
    if (animation != nullptr && animation.Get() == oldObject)
    {
        animation.Reset(RttiCast<AnimationResource>(newObject));
    }
}
} // namespace

// Defined here, where the handle's class is complete.
ExternalAnimationEvent::ExternalAnimationEvent(const ExternalAnimationEvent& other) = default;
ExternalAnimationEvent& ExternalAnimationEvent::operator=(const ExternalAnimationEvent& other) = default;
ExternalAnimationEvent::~ExternalAnimationEvent() = default;
ExternalAnimationSoundEvent::ExternalAnimationSoundEvent(const ExternalAnimationSoundEvent& other) = default;
ExternalAnimationSoundEvent& ExternalAnimationSoundEvent::operator=(const ExternalAnimationSoundEvent& other) = default;
ExternalAnimationSoundEvent::~ExternalAnimationSoundEvent() = default;

void ExternalAnimationEvent::ReadBinary(CoreStreamReader& reader)
{
    // Must come first, as the file does: the reference takes bytes 0 to 7 and the event's fields
    // bytes 8 to 19, together kFileWidth.
    ReadAnimation(reader, mAnimation);
    AnimationEvent::ReadBinary(reader);
}

void ExternalAnimationEvent::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    ReplaceAnimation(mAnimation, oldObject, newObject);
}

void ExternalAnimationEvent::SetAnimation(AnimationResource* animation)
{
    mAnimation.Reset(animation);
}

void ExternalAnimationSoundEvent::ReadBinary(CoreStreamReader& reader)
{
    ReadAnimation(reader, mAnimation);
    AnimationSoundEvent::ReadBinary(reader);
}

void ExternalAnimationSoundEvent::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    // The handle below is checked whatever the base class does with the pair.
    AnimationSoundEvent::ReplaceReferences(oldObject, newObject);
    ReplaceAnimation(mAnimation, oldObject, newObject);
}

void ExternalAnimationSoundEvent::SetAnimation(AnimationResource* animation)
{
    mAnimation.Reset(animation);
}
