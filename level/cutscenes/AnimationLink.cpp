/*
 * Copies and loads the pairing of an object name with an animation; copying a link takes a further
 * counted reference to the same animation.
 */
#include "level/cutscenes/AnimationLink.h"

#include "anim/skeletal/SkeletonAnimationResource.h"
#include "core/objectfile/CoreStreamReader.h"

DROVMARK_DEFINE_TYPE_RECORD(AnimationLink, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

AnimationLink::AnimationLink() = default;
AnimationLink::AnimationLink(const AnimationLink& other)
    : CoreStruct(other), mObjectName(other.mObjectName), mAnimation(other.mAnimation)
{
}
AnimationLink& AnimationLink::operator=(const AnimationLink& other)
{
    mObjectName = other.mObjectName;
    mAnimation = other.mAnimation;
    return *this;
}
AnimationLink::~AnimationLink() = default;

// The two reads follow the order of the words in the file, name first, and together consume the 8
// bytes of kFileWidth.
void AnimationLink::ReadBinary(CoreStreamReader& reader)
{
    (void)reader.ReadStringReference(mObjectName);
    // Counted holds a single pointer: the reader stores the reference, with its count, straight into it.
    reader.ReadObjectReference(reinterpret_cast<void**>(&mAnimation),
                               &SkeletonBaseAnimationResource::StaticClassDescriptor, nullptr, true);
}
