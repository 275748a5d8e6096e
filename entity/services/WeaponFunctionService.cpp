/*
 * Registers the abstract fire-mode class under CoreObject, with an empty registration body.
 */
#include "entity/services/WeaponFunctionService.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(WeaponFunctionService, CoreObject) {}
