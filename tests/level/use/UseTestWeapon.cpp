/*
 * Defines the test weapon's class registration on top of WeaponInstanceService.
 */
#include "tests/level/use/UseTestWeapon.h"

DROVMARK_DEFINE_CLASS(UseTestWeapon, WeaponInstanceService) {}
