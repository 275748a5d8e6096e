#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "collision/spatial/OrientedBox.h"
#include "weapons/triggers/Area.h"

#include <cstdint>

// A box placed in the level for triggers to watch: centred on the node's origin and, along each of its axes, as long
// as the node's transform axis, so that a node of unit scale is a 1 m cube. Its world shape (an oriented box and the
// axis-aligned box around it) is worked out at the first question after construction and again every time the node is
// marked changed, moved, turned, rescaled or a parent changed. An entity is inside when its oriented bounds overlap
// the box (touching counts). An axis of zero length keeps its row as it is with half size 0: nothing with extent on
// that axis is then inside. Registered as "BoxArea" (parent "Area"). Main thread only.
class BoxArea : public Area
{
    DROVMARK_DECLARE_CLASS(BoxArea)

public:
    BoxArea() = default;
    ~BoxArea() override;

    void SetChanged() override;
    void Recompute();

    void GetBoundingSphere(Sphere& sphere) override;
    Entity* FindFirstEntity(int32_t mask) override;
    // The survivors are not in query order: each refused entry is replaced by the list's last.
    void FindEntities(Array<Entity*>& out, int32_t mask) override;

    const Box& GetEnclosingBox() const { return mEnclosingBox; }
    const OrientedBox& GetOrientedBox() const { return mOrientedBox; }

private:
    bool Overlaps(Entity* entity) const;
    // The entity manager's candidates: live entities of the mask whose bounds meet the enclosing box.
    void QueryCandidates(Array<Entity*>& out, int32_t mask);

    Box mEnclosingBox = Box::Empty;
    OrientedBox mOrientedBox;
};
