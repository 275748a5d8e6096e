#pragma once

#include "weapons/pickups/PickupResource.h"

#include <cstdint>

// A kind of laser-charge pickup: the usual pickup settings and the charges it holds ("NumCharges"). Its instances are
// PickupLaserCharge objects holding it. Registered as "LaserChargePickupResource".
class LaserChargePickupResource : public PickupResource
{
    DROVMARK_DECLARE_CLASS(LaserChargePickupResource)

public:
    static constexpr uint32_t kClassFlags = 1;

    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;

    int32_t mNumCharges = 0;
};
