#pragma once

#include "entity/humanoid/SpeedMapping.h"
#include "entity/services/WeaponLookupService.h"

// The weapons as the humanoids read them: for the pickup lists, weapon type codes by name from the type table (the
// weapon-pickup resources come with the weapon pickups; until they are built no weapon is found for a name); for the
// body, the speed mapping of a weapon's third-person model set. Start-up installs the one instance as both services.
// Main thread only.
class WeaponLookup : public WeaponLookupService, public SpeedMappingService
{
public:
    static WeaponLookup& Instance();

    bool WeaponTypeFromName(const String& name, int32_t& code) override;
    CoreObject* FindWeaponPickupResource(const String& weaponName) override;
    // Null for an object that is no weapon resource, or a weapon without a third-person model set.
    const SpeedMapping* FindSpeedMapping(CoreObject* weaponResource) override;
};
