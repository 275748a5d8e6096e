/*
 * Defines FireModeHolder's class registration in one place, outside the shared header.
 */
#include "tests/weapons/FireModeTestSupport.h"

DROVMARK_DEFINE_CLASS(FireModeHolder, Actor) {}
