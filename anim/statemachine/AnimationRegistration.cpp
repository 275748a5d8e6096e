/*
 * Puts the addresses of the animation classes' static descriptors into one constant array,
 * resource classes first.
 */
#include "anim/statemachine/AnimationRegistration.h"

#include "anim/statemachine/AnimationCollectionResource.h"
#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationResource.h"

// No count goes with the array, so a new class has to stand above the closing null to be reached.
ClassDescriptor* const kAnimationClasses[] = {
    &AnimationResource::StaticClassDescriptor,
    &AnimationCollectionResource::StaticClassDescriptor,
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
