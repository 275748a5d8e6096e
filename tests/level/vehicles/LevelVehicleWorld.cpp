/*
 * Builds the objects the vehicle tests share: two vehicle resources on one small hull, a dismount
 * area resource, and makers that put named, initialised vehicles, soldiers and areas into the
 * world. The constructor prepares the resources, and the makers draw on them or on a resource the
 * test passes in. Soldiers must give up their actions before the objects are removed, so the
 * destructor calls StopSoldiers first.
 */
#include "tests/level/vehicles/LevelVehicleWorld.h"

#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "level/use/DismountAction.h"

#include <memory>

namespace
{

Counted<Skeleton> MakeHull()
{
    Counted<Skeleton> skeleton(new Skeleton());
    (void)skeleton->SetName(String("Hull"));
    auto bone = [&](const char* name, const Vector3& translation)
    {
        StaticBone added;
        added.mName = name;
        // The first bone added has no parent and each later one hangs from "root", so "root" has
        // to be added first.
        added.mParentName = skeleton->GetBones().IsEmpty() ? "" : "root";
        added.mFlags = 2;
        added.mRestTranslation = translation;
        added.mRestRotation = Quaternion::Identity;
        skeleton->GetBones().Add(added);
    };
    bone("root", Vector3::Zero);
    bone("Gun_Base_Bone", Vector3(0.0f, 0.0f, 1.5f));
    // The tables are built once both bones are in the list.
    EXPECT_TRUE(skeleton->BuildBoneTables());
    auto helper = [&](const char* name, int onBone, const Vector3& at)
    {
        OrientationHelper point;
        point.mName = name;
        point.mBone = onBone;
        point.mOffset = Matrix4x4::Identity;
        point.mOffset.SetTranslation(at);
        skeleton->GetHelpers().Add(point);
    };
    // The number is an index into the bones in the order added: the doors are offset from 0,
    // "root", and the roof point from 1, "Gun_Base_Bone".
    helper("Door_Left", 0, Vector3(-1.2f, 0.0f, 0.5f));
    helper("Door_Right", 0, Vector3(1.2f, 0.0f, 0.5f));
    helper("Roof", 1, Vector3(0.0f, 0.0f, 0.5f));
    return skeleton;
}

} // namespace

LevelVehicleWorld::LevelVehicleWorld()
{
    mHull = MakeHull();
    mHullMesh.Reset(new RegularSkinnedMeshResource());
    mHullMesh->SetSkeleton(mHull.Get());
    // Both resources refer to the same mesh and skeleton, so a change to the hull affects the
    // truck and the lander alike.
    auto fill = [&](VehicleBaseResource& resource, const char* name)
    {
        (void)resource.SetName(String(name));
        ModelSet set;
        set.mName = "Hull";
        set.mModel.Reset(mHullMesh.Get());
        set.mSkeleton.Reset(mHull.Get());
        set.SetModelSetMode(1, false);
        resource.GetModelSets().Add(set);
    };
    mVehicleResource.Reset(new VehicleBaseResource());
    fill(*mVehicleResource, "Truck");
    mDropShipResource.Reset(new DropShipResource());
    fill(*mDropShipResource, "Lander");
    mAreaResource = Make<DismountAreaResource>("DropShipDoor");
    // Areas made from this resource start inactive, so a test can see the ship open them.
    mAreaResource->mActiveByDefault = false;
}

LevelVehicleWorld::~LevelVehicleWorld()
{
    StopSoldiers();
    mDatabase->RemoveAllObjects();
}

// Clears the action of every humanoid in the database, whether or not it has one, while the actors
// and areas still exist.
void LevelVehicleWorld::StopSoldiers()
{
    Array<CoreObject*> soldiers;
    mDatabase->FindAllObjectsOfClass(&HumanoidActor::StaticClassDescriptor, soldiers);
    for (CoreObject* object : soldiers)
    {
        RttiCast<HumanoidActor>(object)->SetAction(nullptr);
    }
}

VehicleBase* LevelVehicleWorld::MakeVehicle(VehicleBaseResource* resource, const char* name)
{
    auto* vehicle = RttiCast<VehicleBase>(resource->CreateInstance(mDatabase, false));
    // Null also covers an instance that is not a vehicle. The test is marked as failed but runs
    // on, so callers have to check the result.
    if (vehicle == nullptr)
    {
        ADD_FAILURE() << "no vehicle of " << resource->GetName().GetText();
        return nullptr;
    }
    (void)vehicle->SetName(String(name));
    mDatabase->AddObject(vehicle);
    PoseAtRest(*vehicle);
    Init(vehicle);
    return vehicle;
}

HumanoidActor* LevelVehicleWorld::MakeSoldier(const char* name)
{
    auto* resource = Make<EntityResource>("SoldierResource");
    ModelSet own;
    own.mName = String("Soldier");
    EXPECT_TRUE(resource->AddModelSet(own));
    auto* soldier = Make<ThirdPersonHumanoidActor>(name);
    // Lets the soldier use dismount areas; the ability is set by hand because no level data
    // supplies it here.
    soldier->SetCanUse(DismountAreaInstance::kUsableAsDismount);
    // The binding must be in place before the next line reaches through it, and both come before
    // Init. The model set behind it has a name but no model or skeleton.
    soldier->SetBinding(std::make_unique<ModelSetBinding>(soldier));
    soldier->GetBinding()->SetResource(resource);
    Init(soldier);
    return soldier;
}

DismountAreaInstance* LevelVehicleWorld::MakeArea(const char* name)
{
    auto* area = RttiCast<DismountAreaInstance>(mAreaResource->CreateInstance(mDatabase, true));
    if (area == nullptr)
    {
        ADD_FAILURE() << "no dismount area";
        return nullptr;
    }
    (void)area->SetName(String(name));
    Init(area);
    return area;
}

// Keeps the area's own order of users, so a test can compare the result with a list in which order
// counts.
std::vector<Entity*> LevelVehicleWorld::UsersOf(const DismountAreaInstance& area)
{
    std::vector<Entity*> users;
    for (DismountAction* action : area.GetUsers())
    {
        users.push_back(action->GetActor());
    }
    return users;
}
