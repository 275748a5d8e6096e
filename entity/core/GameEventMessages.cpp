/*
 * Gives each game event message its class record under MsgBase, adding nothing inside the braces,
 * and maps fire mode types to the fire kinds of MsgHasFiredWeapon.
 */
#include "entity/core/GameEventMessages.h"

DROVMARK_DEFINE_CLASS(MsgHasFiredWeapon, MsgBase) {}

// Types 6 to 8 give the type less 3, but 9 goes back to 2, so no single offset replaces the table.
// Types 0 to 2, negative ones and those above 9 share the default.
int32_t MsgHasFiredWeapon::FireKindOfType(int32_t fireModeType)
{
    switch (fireModeType)
    {
        case 3:
        case 4:
        case 5:
            return kKindProjectile;
        case 6:
            return 3;
        case 7:
            return 4;
        case 8:
            return 5;
        case 9:
            return 2;
        default:
            return kKindBullet;
    }
}

DROVMARK_DEFINE_CLASS(MsgHasHitEntity, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgWasHit, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgHasKilledEntity, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgWasKilled, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgSuicide, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgDomination, MsgBase) {}

DROVMARK_DEFINE_CLASS(MsgFlag, MsgBase) {}
