/*
 * Gives MsgTriggerEvent its class record under MsgBase, with nothing added.
 */
#include "entity/core/MsgTriggerEvent.h"

DROVMARK_DEFINE_CLASS(MsgTriggerEvent, MsgBase) {}
