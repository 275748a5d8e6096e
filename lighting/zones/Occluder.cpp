/*
 * Registers the occluder class with its polygon attribute and hands out the polygon's box and
 * plane, each computed only when its valid flag is zero.
 */
#include "lighting/zones/Occluder.h"

#include "core/object/AttributeTypes.h"

DROVMARK_DEFINE_CLASS(Occluder, CoreObject)
{
    DROVMARK_CLASS_FLAGS(Occluder::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Occluder Description");
    DROVMARK_ATTRIBUTE(PolygonAttribute, "Polygon", DROVMARK_MEMBER(mPolygon), SimplePolygon::Default);
}

Occluder::~Occluder() = default;

String Occluder::GetName() const
{
    // An empty own name falls back to the base name, so setting an empty name brings that back.
    return mOwnName.GetLength() == 0 ? CoreObject::GetName() : mOwnName;
}

bool Occluder::SetName(const String& name)
{
    mOwnName = name;
    return true;
}

const Box& Occluder::GetBounds()
{
    if (mPolygon.mBoundsValid == 0)
    {
        mPolygon.UpdateBounds();
    }
    return mPolygon.mBounds;
}

const Vector4& Occluder::GetPlane()
{
    if (mPolygon.mPlaneValid == 0)
    {
        mPolygon.UpdatePlane();
    }
    return mPolygon.mPlane;
}
