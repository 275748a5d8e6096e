#pragma once

#include "weapons/triggers/Area.h"

// A ball-shaped area centred on the node's origin whose diameter is the length of the node's Z axis: a node of unit
// scale is a ball of radius 0.5. It is worked out from the world transform at every call, so it follows the node.
// Registered as "SphereArea" (parent "Area").
class SphereArea : public Area
{
    DROVMARK_DECLARE_CLASS(SphereArea)

public:
    void GetBoundingSphere(Sphere& sphere) override;
    // The first entity of the trigger manager's sphere query (living entities of the mask).
    Entity* FindEntityInside(int32_t mask) override;
};
