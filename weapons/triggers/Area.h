#pragma once

#include "base/containers/Array.h"
#include "core/object/ClassRegistration.h"
#include "core/world/WorldNode.h"

#include <cstdint>

class Entity;
struct Sphere;

// A volume placed in the level that watches for entities: the base of the box and sphere areas. Area triggers ask it
// for a sphere that encloses it, to predict when an entity could arrive, and for the first qualifying entity inside;
// hurt areas ask for all of them.
class Area : public WorldNode
{
    DROVMARK_DECLARE_CLASS(Area)

public:
    // A sphere that encloses the area.
    virtual void GetBoundingSphere(Sphere& sphere) = 0;
    // The first live entity whose flag word shares a bit with the mask and that is inside the area; null when none.
    virtual Entity* FindEntityInside(int32_t mask) = 0;
    // Appends every such entity to the list (which the caller gives empty). Here the first one only: an area kind
    // that can hold several answers them all.
    virtual void FindEntitiesInside(int32_t mask, Array<Entity*>& out);
};
