#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/world/WorldNode.h"

#include <cstdint>

class Entity;
struct Sphere;

// A volume placed in the level that watches for entities: the base of the box and sphere areas. It draws nothing and
// nobody updates it; others ask it. Area triggers ask for a sphere that encloses it, to predict when an entity could
// arrive, and for the first qualifying entity inside; hurt areas and switches ask for all of them. The queries find
// living entities only, chosen by the entity flag word as the entity manager's queries are. Named on its own: its
// name, or its class's while it has none. Registered as "Area" (parent "WorldNode"), not creatable by name. Main
// thread only.
class Area : public WorldNode
{
    DROVMARK_DECLARE_CLASS(Area)

public:
    Area() = default;
    ~Area() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    // A sphere that encloses the area.
    virtual void GetBoundingSphere(Sphere& sphere) = 0;
    // The first live entity whose flag word shares a bit with the mask and that is inside the area; null when none.
    virtual Entity* FindFirstEntity(int32_t mask) = 0;
    // Fills the list (emptied first) with every such entity. Here the first one only: an area kind that can hold
    // several answers them all.
    virtual void FindEntities(Array<Entity*>& out, int32_t mask);

private:
    String mName;
};
