/*
 * Links the laser-charge settings to the pickup made from them: CreateInstance passes
 * PickupLaserCharge's class to the shared CreatePickup, and the pickup later copies its charges
 * from the resource.
 */
#include "level/objects/LaserChargePickupResource.h"

#include "level/objects/PickupLaserCharge.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"

DROVMARK_DEFINE_CLASS(LaserChargePickupResource, PickupResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_INT_ATTRIBUTE("NumCharges", mNumCharges, 0);
}

CoreObject* LaserChargePickupResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    return CreatePickup(&PickupLaserCharge::StaticClassDescriptor, database, addToDatabase);
}
