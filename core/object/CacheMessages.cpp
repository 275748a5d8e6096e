/*
 * Defines the two cache message classes as children of MsgBase.
 */
#include "core/object/CacheMessages.h"

#include "core/object/ClassRegistration.h"

DROVMARK_DEFINE_CLASS(MsgPrecache, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgFreeCache, MsgBase) {}
