/*
 * Registers WeaponInstanceService as an abstract class under CoreObject.
 */
#include "entity/WeaponInstanceService.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(WeaponInstanceService, CoreObject) {}
