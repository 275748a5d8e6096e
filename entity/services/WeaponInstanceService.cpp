/*
 * Registers the abstract carried-weapon class under CoreObject, adding no attributes or handlers.
 */
#include "entity/services/WeaponInstanceService.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(WeaponInstanceService, CoreObject) {}
