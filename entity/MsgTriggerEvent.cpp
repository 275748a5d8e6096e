/*
 * Registers MsgTriggerEvent under MsgBase, adding no attributes or handlers.
 */
#include "entity/MsgTriggerEvent.h"

DROVMARK_DEFINE_CLASS(MsgTriggerEvent, MsgBase) {}
