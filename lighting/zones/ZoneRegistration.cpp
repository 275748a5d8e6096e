/*
 * Holds the list of zone classes; a new entry goes before the closing null.
 */
#include "lighting/zones/ZoneRegistration.h"

#include "lighting/zones/Occluder.h"
#include "lighting/zones/Portal.h"
#include "lighting/zones/Zone.h"

ClassDescriptor* const kZoneClasses[] = {
    &Zone::StaticClassDescriptor,
    &Portal::StaticClassDescriptor,
    &Occluder::StaticClassDescriptor,
    nullptr,
};
