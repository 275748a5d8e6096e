/*
 * Keeps a placed node's world box in step with its transform through a dirty bit in mFlags.
 * InvalidateBounds sets the bit, also on behalf of SetChanged and the MsgInit handler, and
 * GetWorldBounds clears it after rebuilding the box from GetLocalBounds. Range tests read the box
 * through GetBounds, so they can trigger the rebuild too.
 */
#include "mesh/drawable/GeometryObject.h"

#include "mesh/drawable/DrawableRegistry.h"
#include "mesh/drawable/RenderView.h"
#include "render/material/Material.h"

#include <cfloat>
#include <cstring>

DROVMARK_DEFINE_ABSTRACT_CLASS(GeometryObject, WorldNode)
{
    DROVMARK_BASE(DrawableObject);
    DROVMARK_MESSAGE_HANDLER(MsgInit, Refresh);
    // Materials are set up before the geometry that draws with them.
    DROVMARK_RELATION(MsgInit, Material);
}

GeometryObject::GeometryObject()
{
    // No box has been computed yet, so the first read must build one.
    mFlags |= kFlagWorldBoundsOutOfDate;
}

GeometryObject::~GeometryObject() = default;

const Box* GeometryObject::GetWorldBounds()
{
    if (!AreWorldBoundsOutOfDate())
    {
        return &mWorldBounds;
    }
    const Matrix4x4 world = GetWorldTransform();
    // Works on a copy, so the box owned by the subclass stays in local space.
    mWorldBounds = *GetLocalBounds();
    // Byte for byte: most placed geometry sits at the identity, and it keeps its local box exactly.
    if (std::memcmp(&world, &Matrix4x4::Identity, sizeof(Matrix4x4)) != 0)
    {
        mWorldBounds.Transform(world);
    }
    mFlags &= ~kFlagWorldBoundsOutOfDate;
    return &mWorldBounds;
}

void GeometryObject::InvalidateBounds()
{
    mFlags |= kFlagWorldBoundsOutOfDate;
    NotifyDrawableBoundsChanged(this);
}

float GeometryObject::GetDrawDistance()
{
    return kUnlimitedDrawDistance;
}

void GeometryObject::OnAddedToDatabase(ObjectDatabase* database)
{
    WorldNode::OnAddedToDatabase(database);
    RegisterDrawable(this);
}

void GeometryObject::OnRemovedFromDatabase(ObjectDatabase* database)
{
    // Unregisters before the base class handles the removal, mirroring the order in
    // OnAddedToDatabase.
    UnregisterDrawable(this);
    WorldNode::OnRemovedFromDatabase(database);
}

void GeometryObject::SetChanged()
{
    WorldNode::SetChanged();
    InvalidateBounds();
}

void GeometryObject::Draw(RenderView* view)
{
    CopyLinkFrom(view);
}

void GeometryObject::CopyLinkFrom(const RenderView* view)
{
    mDrawStamp = view->mDrawStamp;
}

bool GeometryObject::IsInVisibleRange(const Vector3& point)
{
    const float distance = GetDrawDistance();
    if (distance == kUnlimitedDrawDistance || distance == FLT_MAX)
    {
        return true;
    }
    Box bounds;
    GetBounds(bounds);
    // Compares squares to spare a square root: at draw distance 10, a squared distance of 99 is in
    // range and 100 is not.
    return bounds.DistanceSquared(point) < distance * distance;
}

void GeometryObject::GetBounds(Box& bounds)
{
    bounds = *GetWorldBounds();
}

void GeometryObject::Refresh(MsgInit&)
{
    ReapplyAttributes();
    InvalidateBounds();
}
