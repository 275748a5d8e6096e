#pragma once

#include "base/containers/String.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/StateObject.h"

#include <cstdint>

class CheckpointStream;
class Entity;
class WorldNode;

// The object that moves an entity through the world: the entity holds at most one (Entity::EnsureMover, SetMover),
// and the object database's mover manager runs every mover once per simulation update, Update of each and then
// UpdateWaypoint of each. This base keeps only what every mover has: its own name, whether it has placed its entity
// at a new position, and the AI waypoint nearest to the entity. Its checkpoint record is those two values; movers
// append their own after it. Registered as "ObjectMover", abstract.
class ObjectMover : public CoreObject, public StateObject
{
    DROVMARK_DECLARE_CLASS(ObjectMover)

public:
    static constexpr uint16_t kNoWaypoint = 65535;

    ObjectMover() = default;
    ~ObjectMover() override;

    // A mover is named on its own: its name, or its class's while it has none.
    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    // The entity to move; null detaches the mover.
    virtual void AttachTo(Entity* entity) = 0;
    // Any world node to move: here an entity (or null) goes to AttachTo, and a node of another kind, which these
    // movers cannot move, leaves the mover as it was. Movers that move any node replace it.
    virtual void AttachToNode(WorldNode* node);
    // The "AttachTo" script method: AttachToNode, and an entity then holds this mover as its own.
    void ScriptAttachTo(WorldNode* node);
    // Moves the entity by what it gathered since the last update; nothing here.
    virtual void Update(float dt);
    // The entity was placed anew (Entity::Teleport); answers the velocity the entity keeps, here GetVelocity's.
    virtual Vector3* OnTeleport(bool clearVelocity);
    // The velocity of the last update: zero here.
    virtual Vector3 GetVelocity() const;
    // Finds the waypoint nearest to the entity again; nothing here.
    virtual void UpdateWaypoint();
    // Limits the heading the mover lets its entity turn to, counted from the reference; nothing here.
    virtual void SetHeadingLimits(float minimum, float maximum, float reference);
    // Places the entity towards the target (which comes back as the place reached) and rotation; answers whether it
    // moved. Here nothing moves.
    virtual bool Move(Vector3& target, const Quaternion& rotation, float dt);

    // mMoved (1 byte), then mNavWaypoint (2 bytes). LoadState changes nothing unless the whole record was read.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    uint8_t mMoved = 1;
    uint16_t mNavWaypoint = kNoWaypoint;

private:
    String mName;
    // What OnTeleport answers here: a copy of GetVelocity that callers may read.
    Vector3 mTeleportVelocity;
};
