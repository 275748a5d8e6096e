#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "core/world/InstalledService.h"
#include "entity/services/AINearestWaypointService.h"
#include "entity/services/AISpecialObject.h"

#include <cstdint>

class CoreObject;
class Entity;

// What a collectable object (a pickup lying in the level) offers, as the AI asks it: its name, its extent, the entity
// it is, whether it gives health, ammunition, hand grenades or a weapon, and the fire modes it serves. An individual
// reserves it before it goes to pick it up: the holder may reserve it again, another individual may not until the
// holder releases it. The pickups carry it as a second base. Main thread only.
class AICollectableObject : public AISpecialObject
{
public:
    ~AICollectableObject() override = default;

    AICollectableObject* AsCollectableObject() override { return this; }

    virtual String GetCollectableName() = 0;
    virtual void GetCollectableBounds(Box& bounds) = 0;
    virtual Entity* GetCollectableEntity() = 0;
    virtual bool OffersHealth() { return false; }
    virtual bool OffersAmmo() { return false; }
    virtual bool OffersHandGrenades() { return false; }
    virtual bool OffersWeapon() { return false; }
    // Replaces the list's contents with the names of the fire modes served; here none.
    virtual void GetFireModeNames(Array<String>& names) { names.Clear(false); }

    // False while another individual holds it.
    virtual bool Reserve(CoreObject* individual)
    {
        if (mHolder != nullptr && mHolder != individual)
        {
            return false;
        }
        mHolder = individual;
        return true;
    }
    // (Not Release: the objects that carry it are counted objects, whose Release it would hide.)
    virtual void ReleaseReservation(CoreObject* individual)
    {
        (void)individual;
        mHolder = nullptr;
    }
    virtual bool IsReserved() { return mHolder != nullptr; }
    virtual bool IsReservedBy(CoreObject* individual) { return mHolder != nullptr && mHolder == individual; }
    // Collectables are picked up, not used: no use value.
    float GetUseValue() override { return -1.0f; }
    // The waypoint nearest to the middle of its extent, whatever use point is named.
    virtual uint16_t GetNearestWaypoint(const String& usePoint)
    {
        (void)usePoint;
        Box bounds;
        GetCollectableBounds(bounds);
        return AINearestWaypointService::FindNearestToCentre(bounds);
    }
    virtual bool CanBeUsedBy(CoreObject* individual)
    {
        (void)individual;
        return true;
    }
    // Nothing is mounted on a collectable.
    virtual bool IsBeingMounted() { return false; }
    virtual bool IsMounted() { return false; }
    virtual bool IsVacant() { return true; }

protected:
    // Not counted: the individual releases it before it goes (its reservations go with it).
    CoreObject* mHolder = nullptr;
};

// The AI's weapon-type table as the collectable objects read it: the names of the fire modes of a weapon type. ai/
// implements it and the start-up table installs it; while none is, no names are known. Main thread only.
class AIWeaponTypesService : public InstalledService<AIWeaponTypesService>
{
public:
    virtual ~AIWeaponTypesService() = default;

    // Replaces the list's contents with the fire-mode names of the weapon type.
    virtual void GetFireModeNames(int32_t weaponType, Array<String>& names) = 0;

protected:
    AIWeaponTypesService() = default;
};
