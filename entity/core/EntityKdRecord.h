#pragma once

#include "core/world/KdTreeObject.h"

class Entity;

// An entity's record in the entity manager's kd-tree: the tree's link to the entity, and the way back from what a
// query finds to the entity that owns it. The entity makes it with itself as owner; the manager inserts, moves and
// removes it.
class EntityKdRecord : public KdTreeObject
{
public:
    explicit EntityKdRecord(Entity* owner) : mOwner(owner) {}

    Entity* GetOwner() const { return mOwner; }

private:
    Entity* mOwner;
};
