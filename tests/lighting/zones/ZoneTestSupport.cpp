/*
 * Defines the class data of ZoneMesh with its bases, CoreObject and DrawableObject.
 */
#include "tests/lighting/zones/ZoneTestSupport.h"

DROVMARK_DEFINE_CLASS(ZoneMesh, CoreObject)
{
    DROVMARK_BASE(DrawableObject);
}
