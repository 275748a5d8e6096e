#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "core/world/InstalledService.h"

#include <cstdint>

class Entity;

// What a collectable object (a pickup lying in the level) offers, as the AI asks it: its name, its extent, the entity
// it is, whether it gives health, ammunition, hand grenades or a weapon, and the fire modes it serves. The pickups
// carry it as a second base. Main thread only.
class AICollectableObject
{
public:
    virtual ~AICollectableObject() = default;

    virtual String GetCollectableName() = 0;
    virtual void GetCollectableBounds(Box& bounds) = 0;
    virtual Entity* GetCollectableEntity() = 0;
    virtual bool OffersHealth() { return false; }
    virtual bool OffersAmmo() { return false; }
    virtual bool OffersHandGrenades() { return false; }
    virtual bool OffersWeapon() { return false; }
    // Replaces the list's contents with the names of the fire modes served; here none.
    virtual void GetFireModeNames(Array<String>& names) { names.Clear(false); }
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
