/*
 * Extends the flat shape to a prism and answers point tests from matrices stored by SetChanged.
 * Contains and GetInsideDistance therefore see the node's place as of its last change.
 */
#include "mesh/shape/Shape2DExtrusion.h"

#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/world/ExtrusionPrism.h"

DROVMARK_DEFINE_CLASS(Shape2DExtrusion, Shape2D)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(FloatAttribute, "Height", DROVMARK_MEMBER_SETTER(mHeight, SetHeight),
                       Shape2DExtrusion::kDefaultHeight);
}

Shape2DExtrusion::Shape2DExtrusion() = default;

Shape2DExtrusion::~Shape2DExtrusion() = default;

bool Shape2DExtrusion::Contains(const Vector3& point) const
{
    return ExtrusionPrism::Contains(mPoints, mHeight, mWorldToLocal, point);
}

float Shape2DExtrusion::GetInsideDistance(const Vector3& point) const
{
    return ExtrusionPrism::GetInsideDistance(mPoints, mHeight, mWorld, mWorldToLocal, point);
}

void Shape2DExtrusion::SetChanged()
{
    Shape2D::SetChanged();
    // Read after the base class has handled the change; the inverse is derived from this copy, so
    // the two must be refreshed together.
    mWorld = GetWorldTransform();
    mWorldToLocal.Inverse(mWorld);
    mFlags &= ~kFlagChanged;
}

const Box* Shape2DExtrusion::GetLocalBounds()
{
    if (mLocalBounds.IsValid())
    {
        return &mLocalBounds;
    }
    // The outline's flat bounds, then the extrusion's height on top.
    Shape2D::GetLocalBounds();
    // The outline lies at z = 0, so a height of 2 makes the box span z from 0 to 2.
    mLocalBounds.mMax.z = mHeight;
    return &mLocalBounds;
}

void Shape2DExtrusion::SetHeight(const float& height, int reason)
{
    mHeight = height;
    // Defaults written at construction tell nobody.
    if (reason != kAttributeReasonDefault)
    {
        // The cached box holds the old height as its top, so it must be dropped.
        InvalidateShape();
    }
}
