#pragma once

#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "entity/services/AINearestWaypointService.h"
#include "entity/services/AISpecialObject.h"

#include <cstdint>

class CoreObject;
class Entity;

// A place in the level where an agent can be ordered to play a scripted use with the action button (a play-animation
// area), as the AI finds, reserves and watches it: its name and extent, a reservation one agent holds at a time, the
// heading a user takes, the waypoint nearest to its middle, its use states (idle, starting, in use) and the entity it
// is. Level objects carry it as a further base; the AI's use-ordered skill calls it. Main thread only.
class AIOrderedObject : public AISpecialObject
{
public:
    ~AIOrderedObject() override = default;

    AIOrderedObject* AsOrderedObject() override { return this; }

    virtual String GetOrderedName() = 0;
    virtual void GetOrderedBounds(Box& bounds) = 0;
    // False while another agent holds it (or while it is in use by another).
    virtual bool Reserve(CoreObject* agent) = 0;
    // Lets the agent's reservation go; answers who held it before.
    virtual CoreObject* Release(CoreObject* agent) = 0;
    virtual bool IsReserved() = 0;
    virtual bool IsReservedBy(CoreObject* agent) = 0;
    // Kept in the interface's table; nothing asks it: 0.
    virtual int32_t ReservedQuery() { return 0; }
    virtual float GetOrderedHeading() = 0;
    // The waypoint nearest to the middle of the bounds; none while the level has no navigation data.
    virtual uint16_t GetNearestWaypoint()
    {
        Box bounds;
        GetOrderedBounds(bounds);
        return AINearestWaypointService::FindNearestToCentre(bounds);
    }
    virtual bool CanBeUsedByAgent(CoreObject*) { return true; }
    // The three use states: idle (0), starting (1), in use (2).
    virtual bool IsStarting() = 0;
    virtual bool IsInUse() = 0;
    virtual bool IsIdle() = 0;
    virtual Entity* GetOrderedEntity() = 0;
    // The agent leaves the level: a reservation it holds is let go, so that no one compares its address later.
    virtual void ForgetAgent(CoreObject* agent) { (void)Release(agent); }
};
