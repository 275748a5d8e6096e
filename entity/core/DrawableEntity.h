#pragma once

#include "base/containers/RttiNode.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/material/DrawableRenderState.h"

class Entity;

// The drawable through which an entity is shown: the visibility system keeps it, and every question it asks goes to
// the entity (what to queue and draw, the bounds, the draw distance, the visible bit), except the render state, which
// the drawable keeps itself. Seen as a CoreObject (RttiCast) it is its entity. A type record only, "DrawableEntity"
// with base DrawableObject; the entity owns it (Entity::SetDrawable).
class DrawableEntity : public DrawableObject
{
public:
    static RttiNode StaticRttiNode;
    RttiNode* GetRttiNode() const override { return &StaticRttiNode; }
    // A cast to CoreObject gives the entity; the others go by the type record.
    void* Cast(const RttiNode* target) override;
    const void* CastConst(const RttiNode* target) const override;
    static void InitTypeRecord(RttiNode* node);

    DrawableEntity(Entity* entity, const DrawableRenderState& state) : mEntity(entity), mRenderState(state) {}
    ~DrawableEntity() override;

    void AddToDrawList(RenderView* view, Array<DrawRecord>& records) override;
    void Draw(RenderView* view) override;
    void Prefetch(StreamingRequest* request) override;
    // Within the entity's draw distance of the point; always, for an unlimited distance.
    bool IsInVisibleRange(const Vector3& point) override;
    bool IsVisible() const override;
    void GetBounds(Box& bounds) override;
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    // A plain copy: no texture's count changes.
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mRenderState = state;
        return true;
    }

    Entity* GetEntity() const { return mEntity; }

private:
    Entity* mEntity;
    DrawableRenderState mRenderState;
};
