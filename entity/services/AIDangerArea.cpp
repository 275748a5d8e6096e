/*
 * Registers the danger area's class with its position, radius and expiry time as attributes; name,
 * creation time and source are not among them.
 */
#include "entity/services/AIDangerArea.h"

#include "core/object/AttributeTypes.h"

DROVMARK_DEFINE_CLASS(AIDangerArea, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Position", DROVMARK_MEMBER(mPosition), Vector3());
    DROVMARK_FLOAT_ATTRIBUTE("Radius", mRadius, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Expiry Time", mExpiryTime, kNeverExpires);
}

AIDangerArea::AIDangerArea() = default;

AIDangerArea::~AIDangerArea() = default;
