#pragma once

#include "base/containers/Array.h"
#include "weapons/triggers/Area.h"

#include <cstdint>

// A sphere placed in the level for area triggers to watch (a pickup's own trigger, a checkpoint): centred on the
// node's origin, its radius half the length of the node's z axis, so that a node of unit scale is a ball of radius
// 0.5 and it follows the node's scale along z alone. It is worked out afresh at every question and finds the living
// entities of the kinds asked for whose boxes meet it (the trigger manager's sphere query). Registered as "SphereArea"
// (parent "Area"). Main thread only.
class SphereArea : public Area
{
    DROVMARK_DECLARE_CLASS(SphereArea)

public:
    SphereArea() = default;
    ~SphereArea() override;

    void GetBoundingSphere(Sphere& sphere) override;
    Entity* FindFirstEntity(int32_t mask) override;
    void FindEntities(Array<Entity*>& out, int32_t mask) override;
};
