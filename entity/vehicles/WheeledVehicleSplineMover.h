#pragma once

#include "entity/paths/ObjectOnSplineMover.h"

class WheeledVehicle;

// The spline mover of a wheeled vehicle: the path gives the heading and the step of each update, and the vehicle
// follows the ground under its four wheels (WheeledVehicle::PlaceOnGround), pitching and rolling with the road, its
// wheels turning by the distance they travel. Attached to anything but a wheeled vehicle it moves nothing.
//
// Attaching places the vehicle at the path's start and records that start as the last target, so the first step is
// measured from where the vehicle stands. The vehicle is not counted: it holds its mover, and its leaving reaches the
// mover through ReplaceReferences. Main thread only.
class WheeledVehicleSplineMover : public ObjectOnSplineMover
{
    DROVMARK_DECLARE_CLASS(WheeledVehicleSplineMover)

public:
    void AttachToNode(WorldNode* node) override;
    // The ground following; false (nothing moved) without a vehicle of four wheels or without a step.
    bool Move(Vector3& target, const Quaternion& rotation, float dt) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    WheeledVehicle* GetVehicle() const { return mVehicle; }

private:
    WheeledVehicle* mVehicle = nullptr;
};
