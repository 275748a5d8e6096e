/*
 * Defines the class that the header declares for TestCarriedWeapon, based on
 * WeaponInstanceService.
 */
#include "tests/ai/bodies/AIBodyTestFakes.h"

DROVMARK_DEFINE_CLASS(TestCarriedWeapon, WeaponInstanceService) {}
