#pragma once

#include "base/containers/String.h"
#include "core/world/InstalledService.h"

#include <cstdint>

class CoreObject;

// The weapon tables as the humanoid's pickup lists read them: a weapon type's code by its name (the 30-name table,
// without regard to case) and the loaded weapon-pickup resource that gives a named weapon. weapons/ implements it and
// the start-up table installs it; while none is installed no name is known and the lists record nothing. Main thread
// only.
class WeaponLookupService : public InstalledService<WeaponLookupService>
{
public:
    virtual ~WeaponLookupService() = default;

    // The code of the weapon type of the name, 0 when none; true when one was found.
    virtual bool WeaponTypeFromName(const String& name, int32_t& code) = 0;
    // The weapon-pickup resource that gives the weapon, null when none is loaded.
    virtual CoreObject* FindWeaponPickupResource(const String& weaponName) = 0;

protected:
    WeaponLookupService() = default;
};
