/*
 * Answers weapon lookups through one shared object, passing names on to global functions and
 * reading speed mappings from the third-person model set.
 */
#include "weapons/WeaponLookup.h"

#include "base/containers/RttiNode.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/WeaponResource.h"
#include "weapons/WeaponTypes.h"
#include "weapons/pickups/WeaponPickup.h"

WeaponLookup& WeaponLookup::Instance()
{
    static WeaponLookup instance;
    return instance;
}

bool WeaponLookup::WeaponTypeFromName(const String& name, int32_t& code)
{
    // The leading :: is essential: without it the call would find this member and recurse forever.
    return ::WeaponTypeFromName(name, code);
}

CoreObject* WeaponLookup::FindWeaponPickupResource(const String& weaponName)
{
    return ::FindWeaponPickupResource(weaponName);
}

const SpeedMapping* WeaponLookup::FindSpeedMapping(CoreObject* weaponResource)
{
    WeaponResource* weapon = weaponResource != nullptr ? RttiCast<WeaponResource>(weaponResource) : nullptr;
    WeaponModelSetResource* body = weapon != nullptr ? weapon->GetThirdPersonModelSet() : nullptr;
    // Points into the model set, so it must not outlive it.
    return body != nullptr ? &body->GetSpeedMapping() : nullptr;
}
