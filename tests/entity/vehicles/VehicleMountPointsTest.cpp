/*
 * Checks how a vehicle declares mount points, carries objects on them and lets them go, and how
 * its crew is saved and loaded. A mount point ties a name to an attachment point of the hull;
 * attaching sets two links, the mount point's reference and the rider's vehicle, and detaching,
 * destruction or leaving the database clears both. Riders are moved by UpdateAttachedObjects, so
 * the vehicle is placed before that call. The checkpoint tests save one vehicle and load the
 * record into another, some of them spoiling the bytes in between; a refused record must leave the
 * loading vehicle as it was.
 */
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
};

TEST_F(VehicleMountPointsTest, MountNamesMatchWithoutRegardToCaseForAttachAndDetach)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    // The fixture's hull offers Door_Left, Door_Right and Roof. An unknown attachment point and an
    // empty mount name are each refused, while the different case of ROOF below is not.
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
    // A null object and a mount name that was never declared are refused through the return value;
    // the rider already attached is not disturbed.
    EXPECT_FALSE(vehicle->AttachToMountPointByName(nullptr, String("Gun"), true));
    EXPECT_FALSE(vehicle->AttachToMountPointByName(rider, String("Hatch"), true));

    // Detaching with any object empties the mount point.
    EXPECT_TRUE(vehicle->DetachFromMountPointByName(other, String("gun")));
    // The mount name alone decides who is released: other was passed in, yet it is rider that
    // loses its vehicle.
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
    // The tilt about x gives this rider an orientation that is neither the identity nor the
    // roof's, so keeping it can be told apart from both.
    kept->Teleport(Vector3::Zero, own, true);
    ASSERT_TRUE(vehicle->AttachToMountPointByName(aligned, String("Gun"), true));
    // Two mount points may share an attachment point.
    ASSERT_TRUE(vehicle->AttachToMountPointByName(kept, String("Seat"), false));
    // The vehicle moves after both riders are attached, so their expected place includes its new x
    // of 10.
    vehicle->Teleport(Vector3(10.0f, 0.0f, 0.0f), Quaternion::Identity, true);

    vehicle->UpdateAttachedObjects();

    // Roof: 0.5 above the gun base at 1.5, turned a quarter about the vertical.
    const Vector3 expected(10.0f, 0.0f, 2.0f);
    // The align flag affects orientation alone; both riders must stand at the same point.
    for (TestEntity* rider : {aligned, kept})
    {
        SCOPED_TRACE(rider->GetName().GetText());
        EXPECT_NEAR((rider->GetPosition() - expected).Length(), 0.0f, 1e-5f);
    }
    Quaternion quarter;
    quarter.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.5707964f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(Quaternion::Dot(aligned->GetRotation(), quarter)), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(Quaternion::Dot(kept->GetRotation(), own)), 1.0f, 1e-5f);
}

TEST_F(VehicleMountPointsTest, BadDeclarationsAreSkippedWithAReport)
{
    SystemReportCapture reports;
    Counted<vehicle_test::DebrisResource> thing(new vehicle_test::DebrisResource());
    // The declarations are turned into mount points while the vehicle is made, so the list and the
    // attached objects must be filled before MakeVehicle.
    Array<String>& declares = mVehicleResource->GetMountPointDeclares();
    declares.Add(String("name=Gun;point=Roof"));
    // This entry has no keys at all, and the next one lacks the key of its second part. Both are
    // refused whole, with no guess at what was meant.
    declares.Add(String("Gun Roof"));
    declares.Add(String("name=Exit;Door_Left"));
    declares.Add(String("name=Spare;point=Door_Right"));
    // One object fewer than declarations: the last declaration has none.
    mVehicleResource->AddAttachedObject(thing.Get());
    mVehicleResource->AddAttachedObject(thing.Get());
    mVehicleResource->AddAttachedObject(thing.Get());

    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");

    // Declarations and objects are paired by position, and a refused entry still uses up its
    // place: entries 1 and 2 fail, but their objects do not move up to Spare, which is entry 3 of
    // a list with three objects.
    ASSERT_EQ(vehicle->GetMountPoints().GetCount(), 1);
    EXPECT_EQ(vehicle->GetMountPoints()[0]->mName, "Gun");
    EXPECT_NE(vehicle->GetMountPoints()[0]->mAttached.Get(), nullptr);
    // One debris for three listed objects: nothing is created for an entry that was refused.
    EXPECT_EQ(vehicle_test::Debris::sMade, 1);
    // The reports quote the whole declaration, so a faulty entry can be found in the data by its
    // text.
    EXPECT_TRUE(SystemReportCapture::Contains("\"Gun Roof\""));
    EXPECT_TRUE(SystemReportCapture::Contains("\"name=Exit;Door_Left\""));
    EXPECT_TRUE(SystemReportCapture::Contains("\"name=Spare;point=Door_Right\" has no attached object"));
}

TEST_F(VehicleMountPointsTest, DeployRequestsStayUntilAskedAndGoAtTheNextPhaseZero)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    vehicle->DeploySoldiers();
    // Asking does not use a request up. The second query must still succeed, so several animations
    // can react to one request before the next phase 0.
    EXPECT_TRUE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionDeploy, String()));
    EXPECT_TRUE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionDeploy, String()));
    EXPECT_TRUE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionDoor, String()));
    // Phase 0 drops the requests that have been asked for since they were raised, here both deploy
    // and door.
    vehicle->UpdatePhase(0, 0.02f);
    EXPECT_FALSE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionDeploy, String()));
    EXPECT_FALSE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionDoor, String()));

    // A request never asked for stays.
    vehicle->OpenDoor();
    // No query came between OpenDoor and this call, so the request must survive it.
    vehicle->UpdatePhase(0, 0.02f);
    EXPECT_TRUE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionDoor, String()));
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

    // The second half uses the same rider again, which the first vehicle has let go.
    VehicleBase* other = MakeVehicle(mVehicleResource.Get(), "Other");
    ASSERT_TRUE(other->DeclareMountPointByName(String("Gun"), String("Roof")));
    ASSERT_TRUE(other->AttachToMountPointByName(rider, String("Gun"), true));
    Counted<VehicleBase> held(other);
    // This vehicle is never destructed: leaving the database alone must empty its mount points,
    // free the rider and end the rumble.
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

    // Loading fills the crew the vehicle already has instead of making one, so the loading side
    // needs a crew object of its own.
    Counted<vehicle_test::Crew> other(new vehicle_test::Crew());
    VehicleBase* loaded = MakeVehicle(mVehicleResource.Get(), "Loaded");
    loaded->SetCrew(other.Get());
    loaded->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    // The load must end exactly where the save ended; otherwise whatever follows in a longer
    // checkpoint would be read from the wrong place.
    EXPECT_EQ(stream.GetReadPosition(), stream.GetSize());
    EXPECT_EQ(other->mWord, 0xC0FFEEu);

    // Saved without a crew, a load lets the crew go.
    CheckpointStream empty;
    MakeVehicle(mVehicleResource.Get(), "Empty")->SaveState(empty);
    // The vehicle still holds its crew from the first load, so this record has something to take
    // away.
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
    // This vehicle has no crew object that could take the saved record. The stream is marked as
    // failed, and no crew is made up for it.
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
    // The record of a vehicle without a crew ends in the crew byte, so the last byte is the one to
    // spoil.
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
    // The tail is 1 crew byte and the 4 bytes Crew::SaveState writes, so in a record of 100 bytes
    // the crew byte would be at index 95.
    saved->SaveState(stream);
    // The record ends in the crew byte and the crew's word.
    const size_t crewByteAt = size_t(stream.GetSize()) - 5;

    struct Case
    {
        const char* mName;
        // Number of bytes kept from the front. crewByteAt itself cuts the crew byte off, + 3
        // leaves that byte and two of the word's four, and + 5 keeps the whole record.
        size_t mKeep;
        uint8_t mCrewByte;
        // Whether the loading vehicle has a crew. Without one, even a complete record with a valid
        // crew byte of 1 is refused.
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
        // Written before the resize, because in the first case the cut removes this very byte and
        // the index would then be out of range.
        bytes[crewByteAt] = c.mCrewByte;
        bytes.resize(c.mKeep);
        std::unique_ptr<CheckpointStream> spoilt = stream.CopyWithBytes(bytes.data(), int(bytes.size()));
        Counted<vehicle_test::Crew> crew(new vehicle_test::Crew());
        // Differs from the saved word, so even a partly copied one would show up in the check
        // below.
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
        // The saved vehicle stood at x = 5 and this one at y = 3, so the position tells whether
        // the part already applied was put back.
        EXPECT_EQ(loaded->GetPosition(), Vector3(0.0f, 3.0f, 0.0f));
        EXPECT_EQ(loaded->GetCrew(), c.mWithCrew ? crew.Get() : nullptr);
        // In the case cut short, two bytes of the saved word are there to be read, and the crew
        // must still hold its old value.
        EXPECT_EQ(crew->mWord, 7u);
    }
}

} // namespace
