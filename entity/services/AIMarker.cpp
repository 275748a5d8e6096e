/*
 * Registers the marker's attributes and derives its heading from its local transform.
 */
#include "entity/services/AIMarker.h"

#include "base/math/Quaternion.h"
#include "core/object/AttributeTypes.h"

DROVMARK_DEFINE_CLASS(AIMarker, WorldNode)
{
    DROVMARK_CLASS_FLAGS(AIMarker::kClassFlags);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_ATTRIBUTE_CATEGORY("AI");
    // One bit of mFlags, clear by default.
    DROVMARK_BIT_FLAG_ATTRIBUTE("Lean", DROVMARK_MEMBER(mFlags), AIMarker::kLean, 0);
    DROVMARK_FLOAT_ATTRIBUTE("Radius", mRadius, 1.0f);
}

float AIMarker::GetHeading() const
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    GetLocalAngles(x, y, z, 5);
    // A z of -pi/2 comes back as 3 pi/2.
    return WrapAngle(z);
}
