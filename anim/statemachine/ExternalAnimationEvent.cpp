#include "anim/statemachine/ExternalAnimationEvent.h"

#include "anim/statemachine/AnimationResource.h"
#include "anim/statemachine/CountedReference.h"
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

void ReadAnimation(CoreStreamReader& reader, AnimationResource*& animation)
{
    // Stored (and counted) once the whole file is read.
    reader.ReadObjectReference(reinterpret_cast<void**>(&animation), &AnimationResource::StaticClassDescriptor, nullptr,
                               true);
    reader.AlignBlock(kWordAlignment);
}

void ReplaceAnimation(AnimationResource*& animation, CoreObject* oldObject, CoreObject* newObject)
{
    if (animation != nullptr && animation == oldObject)
    {
        AssignCounted(animation, RttiCast<AnimationResource>(newObject));
    }
}
} // namespace

ExternalAnimationEvent::ExternalAnimationEvent(const ExternalAnimationEvent& other) : AnimationEvent(other)
{
    SetAnimation(other.mAnimation);
}

ExternalAnimationEvent& ExternalAnimationEvent::operator=(const ExternalAnimationEvent& other)
{
    AnimationEvent::operator=(other);
    SetAnimation(other.mAnimation);
    return *this;
}

ExternalAnimationEvent::~ExternalAnimationEvent()
{
    SetAnimation(nullptr);
}

void ExternalAnimationEvent::ReadBinary(CoreStreamReader& reader)
{
    ReadAnimation(reader, mAnimation);
    AnimationEvent::ReadBinary(reader);
}

void ExternalAnimationEvent::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    ReplaceAnimation(mAnimation, oldObject, newObject);
}

void ExternalAnimationEvent::SetAnimation(AnimationResource* animation)
{
    AssignCounted(mAnimation, animation);
}

ExternalAnimationSoundEvent::ExternalAnimationSoundEvent(const ExternalAnimationSoundEvent& other)
    : AnimationSoundEvent(other)
{
    SetAnimation(other.mAnimation);
}

ExternalAnimationSoundEvent& ExternalAnimationSoundEvent::operator=(const ExternalAnimationSoundEvent& other)
{
    AnimationSoundEvent::operator=(other);
    SetAnimation(other.mAnimation);
    return *this;
}

ExternalAnimationSoundEvent::~ExternalAnimationSoundEvent()
{
    SetAnimation(nullptr);
}

void ExternalAnimationSoundEvent::ReadBinary(CoreStreamReader& reader)
{
    ReadAnimation(reader, mAnimation);
    AnimationSoundEvent::ReadBinary(reader);
}

void ExternalAnimationSoundEvent::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    AnimationSoundEvent::ReplaceReferences(oldObject, newObject);
    ReplaceAnimation(mAnimation, oldObject, newObject);
}

void ExternalAnimationSoundEvent::SetAnimation(AnimationResource* animation)
{
    AssignCounted(mAnimation, animation);
}
