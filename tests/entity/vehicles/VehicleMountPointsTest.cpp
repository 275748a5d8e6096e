#include "core/object/CheckpointStream.h"
#include "effects/game/FunctionResource.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/vehicles/VehicleBase.h"
#include "tests/entity/vehicles/VehicleTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

class VehicleMountPointsTest : public VehicleWorld
{
protected:
    // A vehicle with the mount point "Exit" on the left door holding a dismount area.
    VehicleBase* MakeCarrier(VehicleBaseResource* resource, vehicle_test::DismountAreaInstance*& area)
    {
        VehicleBase* vehicle = MakeVehicle(resource, "Carrier");
        EXPECT_TRUE(vehicle->DeclareMountPointByName(String("Exit"), String("Door_Left")));
        area = MakeArea("Area");
        EXPECT_TRUE(vehicle->AttachToMountPointByName(area, String("Exit"), true));
        return vehicle;
    }
};

TEST_F(VehicleMountPointsTest, MountNamesMatchWithoutRegardToCaseForAttachAndDetach)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    EXPECT_FALSE(vehicle->DeclareMountPointByName(String("Gun"), String("Chimney")));
    EXPECT_FALSE(vehicle->DeclareMountPointByName(String(), String("Roof")));
    ASSERT_TRUE(vehicle->DeclareMountPointByName(String("Gun"), String("ROOF")));
    TestEntity* rider = MakeRider("Rider");
    TestEntity* other = MakeRider("Other");

    EXPECT_TRUE(vehicle->AttachToMountPointByName(rider, String("gUN"), false));
    EXPECT_EQ(vehicle->FindMountPoint(String("GUN"))->mAttached.Get(), rider);
    EXPECT_EQ(rider->GetVehicle(), vehicle);
    // The same object again changes only the align flag.
    EXPECT_TRUE(vehicle->AttachToMountPointByName(rider, String("Gun"), true));
    EXPECT_TRUE(vehicle->FindMountPoint(String("Gun"))->mAlign);
    EXPECT_EQ(rider->GetVehicle(), vehicle);
    EXPECT_FALSE(vehicle->AttachToMountPointByName(nullptr, String("Gun"), true));
    EXPECT_FALSE(vehicle->AttachToMountPointByName(rider, String("Hatch"), true));

    // Detaching with any object empties the mount point.
    EXPECT_TRUE(vehicle->DetachFromMountPointByName(other, String("gun")));
    EXPECT_EQ(vehicle->FindMountPoint(String("Gun"))->mAttached.Get(), nullptr);
    EXPECT_EQ(rider->GetVehicle(), nullptr);
    EXPECT_FALSE(vehicle->IsAttached(rider));
}

TEST_F(VehicleMountPointsTest, RidersFollowTheMountPointAlignedOrKeepingTheirOrientation)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    ASSERT_TRUE(vehicle->DeclareMountPointByName(String("Gun"), String("Roof")));
    ASSERT_TRUE(vehicle->DeclareMountPointByName(String("Seat"), String("Roof")));
    TestEntity* aligned = MakeRider("Aligned");
    TestEntity* kept = MakeRider("Kept");
    Quaternion own;
    own.FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), 0.5f);
    kept->Teleport(Vector3::Zero, own, true);
    ASSERT_TRUE(vehicle->AttachToMountPointByName(aligned, String("Gun"), true));
    // Two mount points may share an attachment point.
    ASSERT_TRUE(vehicle->AttachToMountPointByName(kept, String("Seat"), false));
    vehicle->Teleport(Vector3(10.0f, 0.0f, 0.0f), Quaternion::Identity, true);

    vehicle->UpdateAttachedObjects();

    // Roof: 0.5 above the gun base at 1.5, turned a quarter about the vertical.
    const Vector3 expected(10.0f, 0.0f, 2.0f);
    for (TestEntity* rider : {aligned, kept})
    {
        SCOPED_TRACE(rider->GetName().GetText());
        EXPECT_NEAR((rider->GetPosition() - expected).Length(), 0.0f, 1e-5f);
    }
    Quaternion quarter;
    quarter.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.5707964f);
    EXPECT_NEAR(std::fabs(Quaternion::Dot(aligned->GetRotation(), quarter)), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(Quaternion::Dot(kept->GetRotation(), own)), 1.0f, 1e-5f);
}

TEST_F(VehicleMountPointsTest, BadDeclarationsAreSkippedWithAReport)
{
    SystemReportCapture reports;
    Counted<vehicle_test::DebrisResource> thing(new vehicle_test::DebrisResource());
    Array<String>& declares = mVehicleResource->GetMountPointDeclares();
    declares.Add(String("name=Gun;point=Roof"));
    declares.Add(String("Gun Roof"));
    declares.Add(String("name=Exit;Door_Left"));
    declares.Add(String("name=Spare;point=Door_Right"));
    // One object fewer than declarations: the last declaration has none.
    mVehicleResource->AddAttachedObject(thing.Get());
    mVehicleResource->AddAttachedObject(thing.Get());
    mVehicleResource->AddAttachedObject(thing.Get());

    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");

    ASSERT_EQ(vehicle->GetMountPoints().GetCount(), 1);
    EXPECT_EQ(vehicle->GetMountPoints()[0]->mName, "Gun");
    EXPECT_NE(vehicle->GetMountPoints()[0]->mAttached.Get(), nullptr);
    EXPECT_EQ(vehicle_test::Debris::sMade, 1);
    EXPECT_TRUE(SystemReportCapture::Contains("\"Gun Roof\""));
    EXPECT_TRUE(SystemReportCapture::Contains("\"name=Exit;Door_Left\""));
    EXPECT_TRUE(SystemReportCapture::Contains("\"name=Spare;point=Door_Right\" has no attached object"));
}

TEST_F(VehicleMountPointsTest, TwoSoldiersDismountInReverseOrderAndAThirdEventDoesNothing)
{
    vehicle_test::DismountAreaInstance* area = nullptr;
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

    EXPECT_EQ(vehicle->HandleAnimationText(String("Dismount 1")), 1);
    ASSERT_EQ(area->mUsers.size(), 1u);
    EXPECT_EQ(area->mUsers[0], second);
    EXPECT_FALSE(second->IsImmortal());
    EXPECT_TRUE(first->IsImmortal());
    EXPECT_EQ(second->GetPosition(), area->mStart);

    EXPECT_EQ(vehicle->HandleAnimationText(String("dismount 1")), 1);
    ASSERT_EQ(area->mUsers.size(), 2u);
    EXPECT_EQ(area->mUsers[1], first);

    EXPECT_EQ(vehicle->HandleAnimationText(String("Dismount 1")), 0);
    EXPECT_EQ(area->mUsers.size(), 2u);
    // A digit past the line-ups addresses none.
    EXPECT_EQ(vehicle->HandleAnimationText(String("Dismount 7")), 0);
    EXPECT_EQ(vehicle->HandleAnimationText(String("Dismount ")), 0);
}

TEST_F(VehicleMountPointsTest, TheDeactivateEventInCapitalsSwitchesTheSecondLineUpsArea)
{
    vehicle_test::DismountAreaInstance* area = nullptr;
    VehicleBase* vehicle = MakeCarrier(mVehicleResource.Get(), area);
    ASSERT_TRUE(vehicle->DeclareMountPointByName(String("Back"), String("Door_Right")));
    vehicle_test::DismountAreaInstance* back = MakeArea("Back");
    ASSERT_TRUE(vehicle->AttachToMountPointByName(back, String("Back"), true));
    ASSERT_TRUE(vehicle->LineUpSoldier(MakeSoldier("A"), "Exit"));
    ASSERT_TRUE(vehicle->LineUpSoldier(MakeSoldier("B"), "Back"));
    back->mActive = true;
    area->mActive = true;

    EXPECT_EQ(vehicle->HandleAnimationText(String("DEACTIVATE 2")), 1);
    EXPECT_FALSE(back->mActive);
    EXPECT_TRUE(area->mActive);
    EXPECT_EQ(vehicle->HandleAnimationText(String("Activate 2")), 1);
    EXPECT_TRUE(back->mActive);
    // Line-up names keep their case: "exit" is a line-up of its own, and a line-up whose mount point holds no
    // dismount area switches nothing.
    ASSERT_TRUE(vehicle->DeclareMountPointByName(String("Bare"), String("Roof")));
    ASSERT_TRUE(vehicle->LineUpSoldier(MakeSoldier("C"), "exit"));
    EXPECT_EQ(vehicle->GetLineUpNames().GetCount(), 3);
    ASSERT_TRUE(vehicle->LineUpSoldier(MakeSoldier("D"), "Bare"));
    EXPECT_EQ(vehicle->HandleAnimationText(String("Activate 4")), 0);
}

TEST_F(VehicleMountPointsTest, DeployRequestsStayUntilAskedAndGoAtTheNextPhaseZero)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    vehicle->DeploySoldiers();
    EXPECT_TRUE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionDeploy, String()));
    EXPECT_TRUE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionDeploy, String()));
    EXPECT_TRUE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionDoor, String()));
    vehicle->UpdatePhase(0, 0.02f);
    EXPECT_FALSE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionDeploy, String()));
    EXPECT_FALSE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionDoor, String()));

    // A request never asked for stays.
    vehicle->OpenDoor();
    vehicle->UpdatePhase(0, 0.02f);
    EXPECT_TRUE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionDoor, String()));
}

TEST_F(VehicleMountPointsTest, ADropShipDeploysTwoSoldiersThroughItsAnimationEvents)
{
    vehicle_test::DismountAreaInstance* area = nullptr;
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
    EXPECT_TRUE(area->mActive);
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Dismount 1")), 1);
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Dismount 1")), 1);
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Deactivate 1")), 1);
    EXPECT_FALSE(area->mActive);

    EXPECT_EQ(area->mUsers, (std::vector<Entity*>{second, first}));
    // Dismounted soldiers are mortal, even one that was immortal before.
    EXPECT_FALSE(first->IsImmortal());
    EXPECT_FALSE(second->IsImmortal());
    EXPECT_TRUE(ship->GetLineUps()[0].IsEmpty());
}

TEST_F(VehicleMountPointsTest, LinedUpSoldiersDieWithTheVehicleAndTheNamesStay)
{
    vehicle_test::DismountAreaInstance* area = nullptr;
    VehicleBase* vehicle = MakeCarrier(mVehicleResource.Get(), area);
    HumanoidActor* soldier = MakeSoldier("Soldier");
    ASSERT_TRUE(vehicle->LineUpSoldier(soldier, "Exit"));
    vehicle->Kill();
    EXPECT_FALSE(soldier->IsAlive());
    EXPECT_EQ(vehicle->GetLineUpNames().GetCount(), 1);
    ASSERT_EQ(vehicle->GetLineUps().GetCount(), 1);
    EXPECT_TRUE(vehicle->GetLineUps()[0].IsEmpty());
}

TEST_F(VehicleMountPointsTest, RewiringDropsTheOldSoldierAndHandsTheMountPointToTheNewObject)
{
    vehicle_test::DismountAreaInstance* area = nullptr;
    VehicleBase* vehicle = MakeCarrier(mVehicleResource.Get(), area);
    HumanoidActor* first = MakeSoldier("First");
    HumanoidActor* second = MakeSoldier("Second");
    HumanoidActor* third = MakeSoldier("Third");
    for (HumanoidActor* soldier : {first, second, third})
    {
        ASSERT_TRUE(vehicle->LineUpSoldier(soldier, "Exit"));
    }
    vehicle_test::DismountAreaInstance* other = MakeArea("Other");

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

TEST_F(VehicleMountPointsTest, DestructionAndLeavingTheLevelClearTheMountPoints)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    ASSERT_TRUE(vehicle->DeclareMountPointByName(String("Gun"), String("Roof")));
    TestEntity* rider = MakeRider("Rider");
    ASSERT_TRUE(vehicle->AttachToMountPointByName(rider, String("Gun"), true));
    vehicle->Destruct();
    EXPECT_TRUE(vehicle->GetMountPoints().IsEmpty());
    EXPECT_EQ(rider->GetVehicle(), nullptr);

    VehicleBase* other = MakeVehicle(mVehicleResource.Get(), "Other");
    ASSERT_TRUE(other->DeclareMountPointByName(String("Gun"), String("Roof")));
    ASSERT_TRUE(other->AttachToMountPointByName(rider, String("Gun"), true));
    Counted<VehicleBase> held(other);
    mDatabase->RemoveObject(other);
    EXPECT_TRUE(other->GetMountPoints().IsEmpty());
    EXPECT_EQ(rider->GetVehicle(), nullptr);
    EXPECT_EQ(other->GetRumbleHandle(), -1);
}

TEST_F(VehicleMountPointsTest, TheCrewByteRoundTripsThroughACheckpoint)
{
    VehicleBase* saved = MakeVehicle(mVehicleResource.Get(), "Saved");
    Counted<vehicle_test::Crew> crew(new vehicle_test::Crew());
    crew->mWord = 0xC0FFEE;
    saved->SetCrew(crew.Get());
    EXPECT_EQ(saved->GetCrew(), crew.Get());
    CheckpointStream stream;
    saved->SaveState(stream);

    Counted<vehicle_test::Crew> other(new vehicle_test::Crew());
    VehicleBase* loaded = MakeVehicle(mVehicleResource.Get(), "Loaded");
    loaded->SetCrew(other.Get());
    loaded->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(stream.GetReadPosition(), stream.GetSize());
    EXPECT_EQ(other->mWord, 0xC0FFEEu);

    // Saved without a crew, a load lets the crew go.
    CheckpointStream empty;
    MakeVehicle(mVehicleResource.Get(), "Empty")->SaveState(empty);
    loaded->LoadState(empty);
    ASSERT_FALSE(empty.HasReadFailed());
    EXPECT_EQ(loaded->GetCrew(), nullptr);
}

TEST_F(VehicleMountPointsTest, ACrewRecordForAVehicleWithoutCrewIsRefusedAsCorrupt)
{
    SystemReportCapture reports;
    VehicleBase* saved = MakeVehicle(mVehicleResource.Get(), "Saved");
    Counted<vehicle_test::Crew> crew(new vehicle_test::Crew());
    saved->SetCrew(crew.Get());
    CheckpointStream stream;
    saved->SaveState(stream);

    VehicleBase* loaded = MakeVehicle(mVehicleResource.Get(), "Loaded");
    loaded->LoadState(stream);
    EXPECT_TRUE(stream.HasReadFailed());
    EXPECT_EQ(loaded->GetCrew(), nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("no crew"));
}

TEST_F(VehicleMountPointsTest, ACrewByteOtherThanZeroOrOneIsRefusedAsCorrupt)
{
    SystemReportCapture reports;
    VehicleBase* saved = MakeVehicle(mVehicleResource.Get(), "Saved");
    CheckpointStream stream;
    saved->SaveState(stream);
    std::vector<uint8_t> bytes(stream.GetBytes(), stream.GetBytes() + stream.GetSize());
    bytes.back() = 7;
    std::unique_ptr<CheckpointStream> spoilt = stream.CopyWithBytes(bytes.data(), static_cast<int>(bytes.size()));

    Counted<vehicle_test::Crew> crew(new vehicle_test::Crew());
    VehicleBase* loaded = MakeVehicle(mVehicleResource.Get(), "Loaded");
    loaded->SetCrew(crew.Get());
    loaded->LoadState(*spoilt);
    EXPECT_TRUE(spoilt->HasReadFailed());
    EXPECT_EQ(loaded->GetCrew(), crew.Get());
}

// The actor's part comes first and is applied as it is read: a record refused after it, in the crew byte or in the
// crew's own record, puts it back, so the vehicle stays where it was and keeps its crew as it was.
TEST_F(VehicleMountPointsTest, ARecordRefusedAfterTheActorsPartLeavesTheVehicleAndItsCrewAsTheyWere)
{
    VehicleBase* saved = MakeVehicle(mVehicleResource.Get(), "Saved");
    Counted<vehicle_test::Crew> savedCrew(new vehicle_test::Crew());
    savedCrew->mWord = 0xC0FFEE;
    saved->SetCrew(savedCrew.Get());
    (void)saved->Teleport(Vector3(5.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    CheckpointStream stream;
    saved->SaveState(stream);
    // The record ends in the crew byte and the crew's word.
    const size_t crewByteAt = size_t(stream.GetSize()) - 5;

    struct Case
    {
        const char* mName;
        size_t mKeep;
        uint8_t mCrewByte;
        bool mWithCrew;
    };
    const Case cases[] = {
        {"no crew byte", crewByteAt, 1, true},
        {"crew byte 7", crewByteAt + 5, 7, true},
        {"the crew's record cut short", crewByteAt + 3, 1, true},
        {"no crew to take the crew's record", crewByteAt + 5, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> bytes(stream.GetBytes(), stream.GetBytes() + stream.GetSize());
        bytes[crewByteAt] = c.mCrewByte;
        bytes.resize(c.mKeep);
        std::unique_ptr<CheckpointStream> spoilt = stream.CopyWithBytes(bytes.data(), int(bytes.size()));
        Counted<vehicle_test::Crew> crew(new vehicle_test::Crew());
        crew->mWord = 7;
        VehicleBase* loaded = MakeVehicle(mVehicleResource.Get(), c.mName);
        if (c.mWithCrew)
        {
            loaded->SetCrew(crew.Get());
        }
        (void)loaded->Teleport(Vector3(0.0f, 3.0f, 0.0f), Quaternion::Identity, true);

        SystemReportCapture reports;
        loaded->LoadState(*spoilt);
        EXPECT_TRUE(spoilt->HasReadFailed());
        EXPECT_EQ(loaded->GetPosition(), Vector3(0.0f, 3.0f, 0.0f));
        EXPECT_EQ(loaded->GetCrew(), c.mWithCrew ? crew.Get() : nullptr);
        EXPECT_EQ(crew->mWord, 7u);
    }
}

} // namespace
