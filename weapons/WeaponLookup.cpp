#include "weapons/WeaponLookup.h"

#include "weapons/WeaponTypes.h"

WeaponLookup& WeaponLookup::Instance()
{
    static WeaponLookup instance;
    return instance;
}

bool WeaponLookup::WeaponTypeFromName(const String& name, int32_t& code)
{
    return ::WeaponTypeFromName(name, code);
}

CoreObject* WeaponLookup::FindWeaponPickupResource(const String&)
{
    return nullptr;
}
