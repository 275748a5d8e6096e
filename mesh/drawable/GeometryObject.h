#pragma once

#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "core/object/MsgBase.h"
#include "core/world/WorldNode.h"
#include "mesh/drawable/DrawableObject.h"

#include <cstdint>

class ObjectDatabase;

// The world node that can be drawn: the base of everything placed in a level that shows geometry. It caches its
// world-space bounds and recomputes them lazily: any change of the node (its own or a parent's transform, MsgInit)
// marks them out of date, and the next read recomputes them from the subclass's local bounds. While the node is in
// an object database its drawable part is known to the current visibility system (DrawableRegistry.h). Abstract:
// local bounds, render state and drawing come from the subclasses. Main thread only.
class GeometryObject : public WorldNode, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(GeometryObject)

public:
    // The node's flag that marks the cached world bounds out of date.
    static constexpr uint32_t kFlagWorldBoundsOutOfDate = 0x10000;
    // Draw distances that mean "unlimited".
    static constexpr float kUnlimitedDrawDistance = -1.0f;

    GeometryObject();
    ~GeometryObject() override;

    // The bounds in the node's own space.
    virtual const Box* GetLocalBounds() = 0;
    // The cached world bounds, recomputed first when out of date.
    virtual const Box* GetWorldBounds();
    // Marks the world bounds out of date and tells the visibility system that they moved.
    virtual void InvalidateBounds();
    // kUnlimitedDrawDistance here.
    virtual float GetDrawDistance();

    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    void SetChanged() override;

    // Stamps the node with the view's draw stamp; draws nothing.
    void Draw(RenderView* view) override;
    // Within the draw distance of the point (strictly); always with an unlimited distance.
    bool IsInVisibleRange(const Vector3& point) override;
    bool IsVisible() const override { return WorldNode::IsVisible(); }
    void GetBounds(Box& bounds) override;

    // The MsgInit handler: the attributes written again through their setters, then the bounds out of date.
    void Refresh(MsgInit& message);
    void CopyLinkFrom(const RenderView* view);

    int32_t GetDrawStamp() const { return mDrawStamp; }
    bool AreWorldBoundsOutOfDate() const { return (mFlags & kFlagWorldBoundsOutOfDate) != 0; }

protected:
    int32_t mDrawStamp = -1;
    Box mWorldBounds = Box::Empty;
};
