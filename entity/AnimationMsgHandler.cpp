/*
 * Defines the type record that links AnimationMsgHandler to its AnimationStateInterface base.
 */
#include "entity/AnimationMsgHandler.h"

DROVMARK_DEFINE_TYPE_RECORD(AnimationMsgHandler, true)
{
    DROVMARK_TYPE_RECORD_BASE(AnimationStateInterface);
}

AnimationMsgHandler::~AnimationMsgHandler() = default;
