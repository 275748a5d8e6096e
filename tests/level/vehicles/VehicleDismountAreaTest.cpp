// A vehicle's line-ups send their soldiers into the level's dismount areas held at its mount points: the "Activate"
// and "Deactivate" texts switch an area through its "SetActive" script method, and each "Dismount" text has the last
// soldier in line use it.

#include "entity/humanoid/HumanoidActor.h"
#include "level/use/DismountAction.h"
#include "tests/level/vehicles/LevelVehicleWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class VehicleDismountAreaTest : public LevelVehicleWorld
{
protected:
    // A vehicle with the mount point "Exit" on the left door holding a dismount area.
    VehicleBase* MakeCarrier(VehicleBaseResource* resource, DismountAreaInstance*& area)
    {
        VehicleBase* vehicle = MakeVehicle(resource, "Carrier");
        EXPECT_TRUE(vehicle->DeclareMountPointByName(String("Exit"), String("Door_Left")));
        area = MakeArea("Area");
        EXPECT_TRUE(vehicle->AttachToMountPointByName(area, String("Exit"), true));
        return vehicle;
    }
};

TEST_F(VehicleDismountAreaTest, TwoSoldiersDismountInReverseOrderAndAThirdEventDoesNothing)
{
    DismountAreaInstance* area = nullptr;
    VehicleBase* vehicle = MakeCarrier(mVehicleResource.Get(), area);
    HumanoidActor* first = MakeSoldier("First");
    HumanoidActor* second = MakeSoldier("Second");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(vehicle->LineUpSoldier(first, "Nowhere"));
    ASSERT_TRUE(vehicle->LineUpSoldier(first, "Exit"));
    ASSERT_TRUE(vehicle->LineUpSoldier(second, "Exit"));
    for (HumanoidActor* soldier : {first, second})
    {
        EXPECT_FALSE(soldier->IsVisible());
        EXPECT_TRUE(soldier->IsImmortal());
        EXPECT_EQ(soldier->GetMover(), nullptr);
    }
    // Where the door is, away from the soldiers' line-up.
    (void)vehicle->Teleport(Vector3(4.0f, 1.0f, 0.0f), Quaternion::Identity, true);
    vehicle->UpdateAttachedObjects();

    EXPECT_EQ(vehicle->HandleAnimationText(String("Dismount 1")), 1);
    EXPECT_EQ(UsersOf(*area), (std::vector<Entity*>{second}));
    EXPECT_NE(dynamic_cast<DismountAction*>(second->GetAction()), nullptr);
    EXPECT_FALSE(second->IsImmortal());
    EXPECT_TRUE(first->IsImmortal());
    EXPECT_EQ(second->GetPosition(), area->GetPosition());

    EXPECT_EQ(vehicle->HandleAnimationText(String("dismount 1")), 1);
    EXPECT_EQ(UsersOf(*area), (std::vector<Entity*>{second, first}));

    EXPECT_EQ(vehicle->HandleAnimationText(String("Dismount 1")), 0);
    EXPECT_EQ(area->GetUsers().GetCount(), 2);
    // A digit past the line-ups addresses none.
    EXPECT_EQ(vehicle->HandleAnimationText(String("Dismount 7")), 0);
    EXPECT_EQ(vehicle->HandleAnimationText(String("Dismount ")), 0);
}

TEST_F(VehicleDismountAreaTest, TheDeactivateEventInCapitalsSwitchesTheSecondLineUpsArea)
{
    DismountAreaInstance* area = nullptr;
    VehicleBase* vehicle = MakeCarrier(mVehicleResource.Get(), area);
    ASSERT_TRUE(vehicle->DeclareMountPointByName(String("Back"), String("Door_Right")));
    DismountAreaInstance* back = MakeArea("Back");
    ASSERT_TRUE(vehicle->AttachToMountPointByName(back, String("Back"), true));
    ASSERT_TRUE(vehicle->LineUpSoldier(MakeSoldier("A"), "Exit"));
    ASSERT_TRUE(vehicle->LineUpSoldier(MakeSoldier("B"), "Back"));
    back->Activate(true);
    area->Activate(true);
    ASSERT_EQ(back->GetAreaState(), DismountAreaInstance::kOpen);

    EXPECT_EQ(vehicle->HandleAnimationText(String("DEACTIVATE 2")), 1);
    EXPECT_EQ(back->GetAreaState(), DismountAreaInstance::kInactive);
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kOpen);
    EXPECT_EQ(vehicle->HandleAnimationText(String("Activate 2")), 1);
    EXPECT_EQ(back->GetAreaState(), DismountAreaInstance::kOpen);
    // Line-up names keep their case: "exit" is a line-up of its own, and a line-up whose mount point holds no
    // dismount area switches nothing.
    ASSERT_TRUE(vehicle->DeclareMountPointByName(String("Bare"), String("Roof")));
    ASSERT_TRUE(vehicle->LineUpSoldier(MakeSoldier("C"), "exit"));
    EXPECT_EQ(vehicle->GetLineUpNames().GetCount(), 3);
    ASSERT_TRUE(vehicle->LineUpSoldier(MakeSoldier("D"), "Bare"));
    EXPECT_EQ(vehicle->HandleAnimationText(String("Activate 4")), 0);
}

TEST_F(VehicleDismountAreaTest, ADropShipDeploysTwoSoldiersThroughItsAnimationEvents)
{
    DismountAreaInstance* area = nullptr;
    VehicleBase* ship = MakeCarrier(mDropShipResource.Get(), area);
    ASSERT_NE(RttiCast<DropShip>(ship), nullptr);
    HumanoidActor* first = MakeSoldier("First");
    HumanoidActor* second = MakeSoldier("Second");
    first->SetImmortal(true);
    ASSERT_TRUE(ship->LineUpSoldier(first, "Exit"));
    ASSERT_TRUE(ship->LineUpSoldier(second, "Exit"));
    ship->DeploySoldiers();

    // What the state machine would do: see the requests, open the area, send the soldiers, close it.
    EXPECT_TRUE(ship->TestCondition(nullptr, String(), VehicleBase::kConditionDeploy));
    EXPECT_TRUE(ship->TestCondition(nullptr, String(), VehicleBase::kConditionDoor));
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Activate 1")), 1);
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kOpen);
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Dismount 1")), 1);
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Dismount 1")), 1);
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Deactivate 1")), 1);
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kInactive);

    EXPECT_EQ(UsersOf(*area), (std::vector<Entity*>{second, first}));
    // Dismounted soldiers are mortal, even one that was immortal before.
    EXPECT_FALSE(first->IsImmortal());
    EXPECT_FALSE(second->IsImmortal());
    EXPECT_TRUE(ship->GetLineUps()[0].IsEmpty());
}

TEST_F(VehicleDismountAreaTest, LinedUpSoldiersDieWithTheVehicleAndTheNamesStay)
{
    DismountAreaInstance* area = nullptr;
    VehicleBase* vehicle = MakeCarrier(mVehicleResource.Get(), area);
    HumanoidActor* soldier = MakeSoldier("Soldier");
    ASSERT_TRUE(vehicle->LineUpSoldier(soldier, "Exit"));
    vehicle->Kill();
    EXPECT_FALSE(soldier->IsAlive());
    EXPECT_EQ(vehicle->GetLineUpNames().GetCount(), 1);
    ASSERT_EQ(vehicle->GetLineUps().GetCount(), 1);
    EXPECT_TRUE(vehicle->GetLineUps()[0].IsEmpty());
    EXPECT_TRUE(area->GetUsers().IsEmpty());
}

TEST_F(VehicleDismountAreaTest, RewiringDropsTheOldSoldierAndHandsTheMountPointToTheNewObject)
{
    DismountAreaInstance* area = nullptr;
    VehicleBase* vehicle = MakeCarrier(mVehicleResource.Get(), area);
    HumanoidActor* first = MakeSoldier("First");
    HumanoidActor* second = MakeSoldier("Second");
    HumanoidActor* third = MakeSoldier("Third");
    for (HumanoidActor* soldier : {first, second, third})
    {
        ASSERT_TRUE(vehicle->LineUpSoldier(soldier, "Exit"));
    }
    DismountAreaInstance* other = MakeArea("Other");

    vehicle->ReplaceReferences(first, nullptr);
    vehicle->ReplaceReferences(area, other);

    // The last soldier takes the freed place.
    const Array<Counted<HumanoidActor>>& list = vehicle->GetLineUps()[0];
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list[0].Get(), third);
    EXPECT_EQ(list[1].Get(), second);
    EXPECT_EQ(vehicle->FindMountPoint(String("Exit"))->mAttached.Get(), other);
    EXPECT_EQ(area->GetVehicle(), nullptr);
    EXPECT_EQ(other->GetVehicle(), vehicle);
}

} // namespace
