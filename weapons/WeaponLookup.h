#pragma once

#include "entity/WeaponLookupService.h"

// The weapon tables as the humanoid's pickup lists read them: weapon type codes by name from the type table. The
// weapon-pickup resources come with the weapon pickups; until they are built no weapon is found for a name. Start-up
// installs the one instance. Main thread only.
class WeaponLookup : public WeaponLookupService
{
public:
    static WeaponLookup& Instance();

    bool WeaponTypeFromName(const String& name, int32_t& code) override;
    CoreObject* FindWeaponPickupResource(const String& weaponName) override;
};
