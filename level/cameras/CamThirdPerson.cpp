/*
 * Registers the class with an empty block, adding nothing to Camera.
 */
#include "level/cameras/CamThirdPerson.h"

DROVMARK_DEFINE_CLASS(CamThirdPerson, Camera) {}
