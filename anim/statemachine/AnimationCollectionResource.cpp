/*
 * Describes a list of animations to the attribute system, releases its references at the end and
 * reports its size.
 */
#include "anim/statemachine/AnimationCollectionResource.h"

#include "anim/statemachine/AnimationResource.h"
#include "core/object/CountedLists.h"

DROVMARK_DEFINE_CLASS(AnimationCollectionResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Animations", AnimationResource, DROVMARK_MEMBER(mAnimations));
}

AnimationCollectionResource::~AnimationCollectionResource()
{
    // The array holds plain pointers, so the references must be given back explicitly.
    ReleaseCounted(mAnimations);
}

uint32_t AnimationCollectionResource::GetMemorySize()
{
    // Counts capacity, not use: 3 animations in 8 slots count as 8 pointers.
    return static_cast<uint32_t>(sizeof(*this) +
                                 static_cast<size_t>(mAnimations.GetCapacity()) * sizeof(AnimationResource*));
}
