/*
 * Holds the table of class descriptor addresses that RegisterAnim passes to the class registry; it
 * is plain data with no code of its own.
 */
#include "anim/AnimationRegistration.h"

#include "anim/skeletal/SkeletonAnimationBoneMap.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "anim/statemachine/AnimationCollectionResource.h"
#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationResource.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateManager.h"

// The array carries no length, so the closing null is what stops a walk over it, and a new class
// must go above that null. Moving an entry changes the order of registration.
ClassDescriptor* const kAnimationClasses[] = {
    &AnimationResource::StaticClassDescriptor,
    &AnimationCollectionResource::StaticClassDescriptor,
    &AnimationState::StaticClassDescriptor,
    &AnimationStateManager::StaticClassDescriptor,
    &SkeletonBaseAnimationResource::StaticClassDescriptor,
    &SkeletonAnimationResource::StaticClassDescriptor,
    &SkeletonAnimationBoneMap::StaticClassDescriptor,
    &MsgDoExpression::StaticClassDescriptor,
    &MsgStartAnimation::StaticClassDescriptor,
    &MsgStopAnimation::StaticClassDescriptor,
    &MsgStartSound::StaticClassDescriptor,
    &MsgEnterAnimState::StaticClassDescriptor,
    &MsgLeaveAnimState::StaticClassDescriptor,
    &MsgAbortAnimState::StaticClassDescriptor,
    &MsgGetAnimationInstance::StaticClassDescriptor,
    nullptr,
};
