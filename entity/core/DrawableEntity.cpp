/*
 * Passes drawing and visibility calls on to the entity, which must be there for as long as the
 * drawable, since no method tests the pointer for null.
 */
#include "entity/core/DrawableEntity.h"

#include "entity/core/Entity.h"

#include <cfloat>

constinit RttiNode DrawableEntity::StaticRttiNode("DrawableEntity", static_cast<int32_t>(sizeof(DrawableEntity)), false,
                                                  &DrawableEntity::InitTypeRecord);

void DrawableEntity::InitTypeRecord(RttiNode* node)
{
    AddTypeRecordBase<DrawableEntity, DrawableObject>(node);
}

void* DrawableEntity::Cast(const RttiNode* target)
{
    if (target == &CoreObject::StaticRttiNode)
    {
        return static_cast<CoreObject*>(mEntity);
    }
    // The record learns its base, DrawableObject, only when InitTypeRecord runs, so that has to
    // happen before the search.
    if (StaticRttiNode.IsLazyInitPending())
    {
        StaticRttiNode.RunLazyInit();
    }
    return StaticRttiNode.Cast(this, target);
}

const void* DrawableEntity::CastConst(const RttiNode* target) const
{
    if (target == &CoreObject::StaticRttiNode)
    {
        return static_cast<const CoreObject*>(mEntity);
    }
    if (StaticRttiNode.IsLazyInitPending())
    {
        StaticRttiNode.RunLazyInit();
    }
    return StaticRttiNode.CastConst(this, target);
}

DrawableEntity::~DrawableEntity() = default;

void DrawableEntity::AddToDrawList(RenderView* view, Array<DrawRecord>& records)
{
    mEntity->AddToRenderQueue(view, records, *this);
}

void DrawableEntity::Draw(RenderView* view)
{
    mEntity->Render(view, *this);
}

void DrawableEntity::Prefetch(StreamingRequest* request)
{
    mEntity->Precache(request);
}

bool DrawableEntity::IsInVisibleRange(const Vector3& point)
{
    const float distance = mEntity->GetDrawDistance();
    // Tested before squaring, since -1 squared is 1 and would hide the entity beyond one unit.
    if (distance == -1.0f || distance == FLT_MAX)
    {
        return true;
    }
    const Vector3 offset = point - mEntity->GetPosition();
    // Squares are compared to save the root, and the limit itself is out: a distance of 10 and an
    // offset of (6, 8, 0) give 100 < 100, false.
    return Vector3::Dot(offset, offset) < distance * distance;
}

bool DrawableEntity::IsVisible() const
{
    return mEntity->IsVisible();
}

void DrawableEntity::GetBounds(Box& bounds)
{
    bounds = *mEntity->GetWorldBounds();
}
