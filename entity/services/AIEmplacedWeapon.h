#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "entity/services/AINearestWaypointService.h"
#include "entity/services/AISpecialObject.h"

#include <cstdint>

class CoreObject;
class Entity;

// A gun fixed in the level as the AI finds, claims and mans it: its name and extent, a claim an agent holds (one at
// a time; while it is held nobody may claim it, not even its holder), the stance and heading a user takes, whether an
// agent's actor may use it, its use state (free, being mounted, manned), the entity, the AI body a soldier takes while
// manning it and the AI weapon interfaces of its fire modes. The emplaced guns carry it as a second base; the claim is
// the gun's alone and lasts until the agent releases it, independent of the use state. Main thread only.
class AIEmplacedWeapon : public AISpecialObject
{
public:
    ~AIEmplacedWeapon() override = default;

    AIEmplacedWeapon* AsEmplacedWeapon() override { return this; }

    virtual String GetEmplacedName() = 0;
    virtual void GetEmplacedBounds(Box& bounds) = 0;
    // False while the claim is held, by any agent.
    virtual bool Claim(CoreObject* agent) = 0;
    virtual void ReleaseClaim() = 0;
    virtual bool IsClaimed() = 0;
    virtual bool IsClaimedBy(CoreObject* agent) = 0;
    // The stance a user takes (the humanoid's standing stance, 4).
    virtual int32_t GetUseStance() = 0;
    virtual float GetUseHeading() = 0;
    virtual bool CanBeUsedByAgent(CoreObject* agent) = 0;
    virtual bool IsBeingMounted() = 0;
    virtual bool IsManned() = 0;
    virtual bool IsFree() = 0;
    virtual Entity* GetEmplacedEntity() = 0;
    virtual CoreObject* GetEmplacedAIBody() = 0;
    // Kept in the interface's table; nothing asks it: 0.
    virtual int32_t ReservedQuery() { return 0; }
    // A new list holding the gun's AI weapon interfaces, counted.
    virtual Array<Counted<CoreObject>> GetWeaponInterfaces() = 0;
    // The waypoint nearest to the middle of its extent, whatever use point is named.
    virtual uint16_t GetNearestWaypoint(const String& usePoint)
    {
        (void)usePoint;
        Box bounds;
        GetEmplacedBounds(bounds);
        return AINearestWaypointService::FindNearestToCentre(bounds);
    }
    // Whether the user rests between bursts: not at a gun, at a peek position.
    virtual bool NeedsRest() { return false; }
};
