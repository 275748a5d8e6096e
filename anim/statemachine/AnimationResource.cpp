/*
 * Declares the loop mode and both event arrays as attributes of the abstract animation base and
 * supplies the defaults its kinds inherit.
 */
#include "anim/statemachine/AnimationResource.h"

#include "core/object/ListAttributes.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AnimationResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_ENUM_ATTRIBUTE("Loop Mode", DROVMARK_MEMBER(mLoopMode), "LPMD", kLoopModeHold, ParseLoopMode,
                            PrintLoopMode);
    DROVMARK_ATTRIBUTE_CATEGORY("Actions");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Events", AnimationEvent, AnimationEvent::kFileWidth, DROVMARK_MEMBER(mEvents));
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Sounds", AnimationSoundEvent, AnimationSoundEvent::kFileWidth,
                                    DROVMARK_MEMBER(mSounds));
}

AnimationResource::~AnimationResource() = default;

uint32_t AnimationResource::GetMemorySize()
{
    // Goes by capacity, not by count: an array with 3 events and room for 8 adds 8.
    return static_cast<uint32_t>(sizeof(*this) + static_cast<size_t>(mEvents.GetCapacity()) * sizeof(AnimationEvent) +
                                 static_cast<size_t>(mSounds.GetCapacity()) * sizeof(AnimationSoundEvent));
}

float AnimationResource::GetLengthFor(const AnimationStateContext*) const
{
    // AnimationState::GetDurationFor ends here when the owner names no instance and the kind has
    // no override.
    return GetLength();
}
