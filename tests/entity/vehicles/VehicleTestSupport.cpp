/*
 * Builds the small world the vehicle tests run in: a hull with named bones and attachment points,
 * one resource per vehicle type, and simple debris, crew and wheel mesh classes. The fixture's
 * constructor registers the classes, makes the hull and fills all three vehicle resources from the
 * same parts, so a change to the hull reaches them all. Vehicles and soldiers are then made in one
 * order: create, name, add to the database, send the init message.
 */
#include "tests/entity/vehicles/VehicleTestSupport.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "effects/game/FunctionResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/humanoid/HumanoidActor.h"

namespace vehicle_test
{

DROVMARK_DEFINE_CLASS(Debris, Entity)
{
    DROVMARK_SCRIPT_METHOD(Destruct, "", "");
}

DROVMARK_DEFINE_CLASS(DebrisResource, Resource) {}

DROVMARK_DEFINE_CLASS(Crew, CoreObject)
{
    DROVMARK_BASE(StateObject);
}

DROVMARK_DEFINE_CLASS(WheelMesh, StaticMeshResource) {}

int Debris::sMade = 0;

// Counts the debris before looking at the database, so one made outside it is counted too. The
// object is returned either way; with addToDatabase false, placing it is left to the caller.
CoreObject* DebrisResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    auto* debris = new Debris();
    ++Debris::sMade;
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(debris);
    }
    return debris;
}

// Writes the bare four bytes, with no tag or length. A checkpoint test relies on this size to find
// the crew byte in front of them.
void Crew::SaveState(CheckpointStream& stream)
{
    stream.WriteBytes(&mWord, 4);
}

// The result of the read is dropped here; a caller learns of a short record from the stream's
// HasReadFailed.
void Crew::LoadState(CheckpointStream& stream)
{
    (void)stream.ReadBytes(&mWord, 4);
}

} // namespace vehicle_test

namespace
{

// One row of the hull table. The root lies unrotated at the origin, so a bone's rest translation
// is also its place in the model.
struct BoneSpec
{
    const char* mName;
    Vector3 mTranslation;
    Quaternion mRotation;
};

// The right wheels are turned over about their forward axis: their third axis points down.
const Quaternion kTurnedOver(0.0f, 1.0f, 0.0f, 0.0f);

// A row's position is the bone's index, and the Roof point and several tests use those numbers,
// such as 2 for the gun base. New bones belong at the end, and the root must stay first.
const BoneSpec kHullBones[] = {
    {"root", Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity},
    {"observer", Vector3(0.0f, 1.0f, 2.0f), Quaternion::Identity},
    {"Gun_Base_Bone", Vector3(0.0f, 0.0f, 1.5f), Quaternion::Identity},
    {"Chassis_Bone", Vector3(0.0f, 0.0f, 0.5f), Quaternion::Identity},
    {"Wheel_FL", Vector3(-1.0f, 1.5f, 0.4f), Quaternion::Identity},
    {"Wheel_FR", Vector3(1.0f, 1.5f, 0.4f), kTurnedOver},
    {"Wheel_RL", Vector3(-1.0f, -1.5f, 0.4f), Quaternion::Identity},
    {"Wheel_RR", Vector3(1.0f, -1.5f, 0.4f), kTurnedOver},
};

Counted<Skeleton> MakeHull()
{
    Counted<Skeleton> skeleton(new Skeleton());
    (void)skeleton->SetName(String("Hull"));
    for (const BoneSpec& spec : kHullBones)
    {
        StaticBone bone;
        bone.mName = spec.mName;
        // Only the first bone, added while the list is still empty, goes without a parent; the
        // others hang directly from the root.
        bone.mParentName = skeleton->GetBones().IsEmpty() ? "" : "root";
        bone.mFlags = 2;
        bone.mRestTranslation = spec.mTranslation;
        bone.mRestRotation = spec.mRotation;
        skeleton->GetBones().Add(bone);
    }
    // Runs once all bones are in the list. It is EXPECT because ASSERT returns without a value,
    // which does not compile in a function that returns the skeleton.
    EXPECT_TRUE(skeleton->BuildBoneTables());
    auto helper = [&](const char* name, int bone, const Matrix4x4& offset)
    {
        OrientationHelper point;
        point.mName = name;
        point.mBone = bone;
        point.mOffset = offset;
        skeleton->GetHelpers().Add(point);
    };
    Matrix4x4 left = Matrix4x4::Identity;
    left.SetTranslation(Vector3(-1.2f, 0.0f, 0.5f));
    Matrix4x4 right = Matrix4x4::Identity;
    right.SetTranslation(Vector3(1.2f, 0.0f, 0.5f));
    Matrix4x4 roof = Matrix4x4::Identity;
    roof.SetRotationZ(1.5707964f);
    // The translation sits in row 3, so setting it leaves the quarter turn in the rows above
    // intact.
    roof.SetRow3(3, Vector3(0.0f, 0.0f, 0.5f));
    helper("Door_Left", 0, left);
    helper("Door_Right", 0, right);
    // Hangs on the gun base at 1.5, which with its own 0.5 puts it 2.0 above the vehicle's origin.
    helper("Roof", 2, roof);
    return skeleton;
}

} // namespace

VehicleWorld::VehicleWorld()
{
    ClassRegistry::RegisterClass(&vehicle_test::Debris::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&vehicle_test::DebrisResource::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&vehicle_test::Crew::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&vehicle_test::WheelMesh::StaticClassDescriptor);
    // The counter is static and outlives each fixture; without the reset, debris from an earlier
    // test would be counted again.
    vehicle_test::Debris::sMade = 0;
    mHull = MakeHull();
    mHullMesh.Reset(new RegularSkinnedMeshResource());
    mHullMesh->SetSkeleton(mHull.Get());
    mWheelMesh.Reset(new vehicle_test::WheelMesh());
    mRumble.Reset(new RumbleResource());
    (void)mRumble->SetName(String("Engine"));
    auto fill = [&](VehicleBaseResource& resource, const char* name)
    {
        (void)resource.SetName(String(name));
        resource.SetRumbleResource(mRumble.Get());
        resource.GetModelSets().Add(MakeSet("Hull", mHullMesh.Get(), mMachine.Get()));
    };
    mVehicleResource.Reset(new VehicleBaseResource());
    fill(*mVehicleResource, "Truck");
    mDropShipResource.Reset(new DropShipResource());
    fill(*mDropShipResource, "Lander");
    mWheeledResource.Reset(new WheeledVehicleResource());
    fill(*mWheeledResource, "Jeep");
    mWheeledResource->SetWheelMesh(mWheelMesh.Get());
    // Around the vehicle, as the ground normal takes its corners.
    for (const char* wheel : {"Wheel_FL", "Wheel_FR", "Wheel_RR", "Wheel_RL"})
    {
        // This order runs round the vehicle and differs from the hull table, where RL comes before
        // RR.
        mWheeledResource->GetWheelAttachDeclares().Add(String(wheel));
    }
}

VehicleWorld::~VehicleWorld()
{
    // Members and the base class are torn down after this body, so objects leaving the database
    // here can still reach the services and resources.
    mDatabase->RemoveAllObjects();
}

// Gives null if the resource makes something other than a VehicleBase. A test that uses the
// vehicle after taking it out of the database must hold a reference of its own.
VehicleBase* VehicleWorld::MakeVehicleObject(VehicleBaseResource* resource, const char* name)
{
    // Made outside the database, so that it already has its name when AddObject receives it.
    auto* vehicle = RttiCast<VehicleBase>(resource->CreateInstance(mDatabase, false));
    if (vehicle == nullptr)
    {
        return nullptr;
    }
    (void)vehicle->SetName(String(name));
    mDatabase->AddObject(vehicle);
    PoseAtRest(*vehicle);
    MsgInit init(nullptr, mDatabase);
    vehicle->SendMessage(init);
    return vehicle;
}

// Follows the same order as for a vehicle, but gets the object from the class registry by its
// class name and sets no rest pose. The result is null if the cast fails.
HumanoidActor* VehicleWorld::MakeSoldier(const char* name)
{
    SendCreateCallback callback(mDatabase);
    auto* soldier = RttiCast<HumanoidActor>(
        ClassRegistry::CreateObject(ClassRegistry::FindClass(String("ThirdPersonHumanoidActor")), callback));
    if (soldier == nullptr)
    {
        return nullptr;
    }
    (void)soldier->SetName(String(name));
    mDatabase->AddObject(soldier);
    MsgInit init(nullptr, mDatabase);
    soldier->SendMessage(init);
    return soldier;
}

TestEntity* VehicleWorld::MakeRider(const char* name)
{
    return MakeEntity(name);
}
