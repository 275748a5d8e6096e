#pragma once

#include "anim/skeletal/Skeleton.h"
#include "base/containers/Counted.h"
#include "entity/vehicles/DropShip.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/VehicleBaseResource.h"
#include "level/use/DismountAreaInstance.h"
#include "level/use/DismountAreaResource.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/support/RestPose.h"

#include <vector>

class HumanoidActor;

// The level's dismount areas on vehicles: a skeleton "Hull" of the bones "root" and "Gun_Base_Bone" with the
// attachment points "Door_Left", "Door_Right" (on the root, 1.2 to either side) and "Roof" (on the gun base), a
// vehicle "Truck" and a drop ship "Lander" on it, and soldiers that may use dismount areas.
class LevelVehicleWorld : public LevelObjectFixture
{
protected:
    LevelVehicleWorld();
    ~LevelVehicleWorld() override;

    // A new vehicle of the resource, named, in the database and initialised, its pose at rest.
    VehicleBase* MakeVehicle(VehicleBaseResource* resource, const char* name);
    // A third-person humanoid wearing the model set "Soldier" of its own entity resource, able to dismount,
    // initialised.
    HumanoidActor* MakeSoldier(const char* name);
    // A dismount area without a model of its own on the world's resource (inactive until switched on), initialised.
    DismountAreaInstance* MakeArea(const char* name);
    // Every soldier's action stopped, so that none is left in an area when the objects go.
    void StopSoldiers();
    // The soldiers using the area, in the order they came.
    static std::vector<Entity*> UsersOf(const DismountAreaInstance& area);

    Counted<Skeleton> mHull;
    Counted<SkinnedMeshResource> mHullMesh;
    Counted<VehicleBaseResource> mVehicleResource;
    Counted<DropShipResource> mDropShipResource;
    DismountAreaResource* mAreaResource = nullptr;
};
