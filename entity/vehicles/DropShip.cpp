/*
 * Registers drop ships and their resource, and zeroes the ship's collision values at
 * initialisation.
 */
#include "entity/vehicles/DropShip.h"

#include "core/object/MsgBase.h"

DROVMARK_DEFINE_CLASS(DropShipResource, VehicleBaseResource)
{
    DROVMARK_CLASS_FLAGS(DropShipResource::kClassFlags);
}

DROVMARK_DEFINE_CLASS(DropShip, VehicleBase)
{
    DROVMARK_CLASS_FLAGS(DropShip::kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

void DropShip::OnInit(MsgInit& message)
{
    VehicleBase::OnInit(message);
    // Set after the base handler, so that it cannot overwrite them.
    mCollisionRadius = 0.0f;
    mPushPriority = 0;
}
