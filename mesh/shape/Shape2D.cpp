/*
 * Caches the local box of a flat polygon in mLocalBounds, where an invalid box means "not
 * computed". The setters and MsgInit reset it, and the next GetLocalBounds grows it again from the
 * points. Code that alters the points in another way must call InvalidateShape itself.
 */
#include "mesh/shape/Shape2D.h"

#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"

DROVMARK_DEFINE_CLASS(Shape2D, GeometryObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(BoolAttribute, "Closed", DROVMARK_MEMBER_SETTER(mClosed, SetClosed), true);
    DROVMARK_LIST_ATTRIBUTE(Vector2ListAttribute, "Points", DROVMARK_MEMBER_SETTER(mPoints, SetPoints));
    // Refresh is not virtual, so the shape's own version is named here.
    DROVMARK_MESSAGE_HANDLER(MsgInit, Refresh);
}

Shape2D::Shape2D() = default;

Shape2D::~Shape2D() = default;

String Shape2D::GetName() const
{
    return mName.GetLength() != 0 ? mName : GetClassDescriptor()->GetName();
}

bool Shape2D::SetName(const String& name)
{
    mName = name;
    return true;
}

void Shape2D::InvalidateShape()
{
    SetChanged();
    mLocalBounds = Box::Empty;
}

void Shape2D::Refresh(MsgInit& message)
{
    GeometryObject::Refresh(message);
    mLocalBounds = Box::Empty;
}

void Shape2D::SetClosed(const bool& closed, int reason)
{
    mClosed = closed;
    // Defaults written at construction tell nobody.
    if (reason != kAttributeReasonDefault)
    {
        InvalidateShape();
    }
}

void Shape2D::SetPoints(const Array<Vector2>& points, int reason)
{
    mPoints = points;
    if (reason != kAttributeReasonDefault)
    {
        InvalidateShape();
    }
}

const Box* Shape2D::GetLocalBounds()
{
    // Without points the box stays invalid, and each read leaves here.
    if (mLocalBounds.IsValid() || mPoints.IsEmpty())
    {
        return &mLocalBounds;
    }
    for (const Vector2& point : mPoints)
    {
        Vector3 p(point.x, point.y, 0.0f);
        // Each point extends the box as a zero-size box: (0,0), (4,1) and (2,3) give (0,0,0) to
        // (4,3,0).
        mLocalBounds.Extend(Box(p, p));
    }
    return &mLocalBounds;
}
