/*
 * Registers four game event messages under MsgBase, with no attributes declared.
 */
#include "entity/GameEventMessages.h"

DROVMARK_DEFINE_CLASS(MsgHasHitEntity, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgWasHit, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgHasKilledEntity, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgWasKilled, MsgBase) {}
