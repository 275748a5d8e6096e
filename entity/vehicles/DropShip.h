#pragma once

#include "core/object/ClassRegistration.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/VehicleBaseResource.h"

#include <cstdint>

// The resource of drop ships: a vehicle resource whose instances are DropShip. Registered as "DropShipResource".
class DropShipResource : public VehicleBaseResource
{
    DROVMARK_DECLARE_CLASS(DropShipResource)

public:
    static constexpr uint32_t kClassFlags = 2;

    const char* GetInstanceClassName() const override { return "DropShip"; }
};

// A vehicle that carries soldiers and unloads them like any vehicle, but takes no part in the actors' mutual
// collision: after its initialisation its collision radius and class are 0, so it is never pushed apart from other
// actors and pushes none. Registered as "DropShip"; a DropShipResource makes it. Main thread only.
class DropShip : public VehicleBase
{
    DROVMARK_DECLARE_CLASS(DropShip)

public:
    static constexpr uint32_t kClassFlags = 4;

protected:
    // The vehicle's initialisation, then out of the actors' collision.
    void OnInit(MsgInit& message);
};
