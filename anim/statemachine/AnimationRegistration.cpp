#include "anim/statemachine/AnimationRegistration.h"

#include "anim/statemachine/AnimationMessages.h"

ClassDescriptor* const kAnimationClasses[] = {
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
