#include "entity/vehicles/WheeledVehicleSplineMover.h"

#include "entity/vehicles/WheeledVehicle.h"

DROVMARK_DEFINE_CLASS(WheeledVehicleSplineMover, ObjectOnSplineMover) {}

void WheeledVehicleSplineMover::AttachToNode(WorldNode* node)
{
    // The base places the node at the path's start through Move, which needs a first target to step from: the
    // vehicle is taken only afterwards and put on the start itself.
    mVehicle = nullptr;
    ObjectOnSplineMover::AttachToNode(node);
    mVehicle = RttiCast<WheeledVehicle>(node);
    if (mVehicle == nullptr || mPath == nullptr)
    {
        return;
    }
    mPath->Evaluate(0.0f, mLastTargetPosition, mLastTargetRotation);
    (void)mVehicle->Teleport(mLastTargetPosition, mLastTargetRotation, true);
}

bool WheeledVehicleSplineMover::Move(Vector3& target, const Quaternion& rotation, float)
{
    if (mVehicle == nullptr)
    {
        return false;
    }
    Quaternion placed = rotation;
    return mVehicle->PlaceOnGround(target, placed, mLastTargetPosition, mLastTargetRotation);
}

void WheeledVehicleSplineMover::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    ObjectOnSplineMover::ReplaceReferences(oldObject, newObject);
    if (oldObject != nullptr && oldObject == mVehicle)
    {
        mVehicle = RttiCast<WheeledVehicle>(newObject);
    }
}
