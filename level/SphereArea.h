#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "weapons/triggers/Area.h"

#include <cstdint>

// A sphere placed in the level for area triggers to watch: centred on the node's origin, its radius half the length of
// the node's z axis, so that it follows the node's scale along z alone. It is worked out afresh at every question and
// finds the living entities of the kinds asked for whose boxes meet it. Named on its own: its name, or its class's
// while it has none. Registered as "SphereArea". Main thread only.
class SphereArea : public Area
{
    DROVMARK_DECLARE_CLASS(SphereArea)

public:
    SphereArea() = default;
    ~SphereArea() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    void GetBoundingSphere(Sphere& sphere) override;
    Entity* FindEntityInside(int32_t mask) override;
    // Every living entity of the mask whose box meets the sphere, into the list.
    void FindEntities(Array<Entity*>& entities, int32_t mask);

private:
    String mName;
};
