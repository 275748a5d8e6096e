/*
 * Defines a Camera subclass that adds no attributes or message handlers.
 */
#include "level/CamThirdPerson.h"

DROVMARK_DEFINE_CLASS(CamThirdPerson, Camera) {}
