/*
 * Registers the animation messages with empty attribute bodies, so the macros add no attributes to
 * them, and defines the MsgStartSound members that work on its counted sound, with Resource
 * complete here.
 */
#include "anim/statemachine/AnimationMessages.h"

#include "core/streaming/Resource.h"

DROVMARK_DEFINE_CLASS(MsgDoExpression, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgStartAnimation, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgStopAnimation, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgStartSound, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgEnterAnimState, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgLeaveAnimState, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgAbortAnimState, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgGetAnimationInstance, MsgBase) {}

MsgStartSound::~MsgStartSound() = default;

void MsgStartSound::SetSound(Resource* sound)
{
    mSound.Reset(sound);
}
