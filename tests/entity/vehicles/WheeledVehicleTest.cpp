/*
 * Checks a WheeledVehicle's wheels from end to end: how declared names become wheels, how spin and
 * suspension reach the drawn matrices, how PlaceOnGround sets the body on the road, and how a
 * checkpoint saves and restores it all. The vehicles come from the one wheeled resource of the
 * fixture, and a wheel is known by its index in GetWheels, in declared order. The checkpoint tests
 * at the end spoil a record or remove a wheel to show that a refused load leaves the vehicle as it
 * was.
 */
#include "entity/vehicles/WheeledVehicle.h"

#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/CheckpointStream.h"
#include "core/object/GlobalContext.h"
#include "effects/game/FunctionResource.h"
#include "entity/actor/AIObjectInterfaceZor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/DrawableEntity.h"
#include "tests/entity/vehicles/RoadWorld.h"
#include "tests/entity/vehicles/VehicleTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using WheeledVehicleTest = RoadWorld;

TEST_F(WheeledVehicleTest, AttachNamesMatchBonesWithoutRegardToCaseAndNamesWithoutABoneAddNoWheel)
{
    // A reference into the resource itself, so the names must be changed before the vehicle is
    // made from it.
    Array<String>& names = mWheeledResource->GetWheelAttachDeclares();
    names.Clear(false);
    names.Add(String("wheel_rr"));
    names.Add(String("Wheel_Spare"));
    names.Add(String("WHEEL_FL"));
    auto* jeep = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Jeep");
    ASSERT_NE(jeep, nullptr);
    // Three names give two wheels: "Wheel_Spare" has no bone and is passed over without leaving a
    // gap. The order is that of the names, not of the bones, so bone 7 (Wheel_RR) comes before
    // bone 4 (Wheel_FL).
    ASSERT_EQ(jeep->GetWheels().GetCount(), 2);
    EXPECT_EQ(jeep->GetWheels()[0].mBoneIndex, 7);
    EXPECT_EQ(jeep->GetWheels()[1].mBoneIndex, 4);
    EXPECT_EQ(jeep->GetWheels()[0].mSpinAngle, 0.0f);
}

TEST_F(WheeledVehicleTest, MirroredWheelsSpinTheOtherWayInTheirOwnFrame)
{
    auto* jeep = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Jeep");
    ASSERT_EQ(jeep->GetWheels().GetCount(), 4);
    const float angle = 0.5f;
    jeep->GetWheels()[0].mSpinAngle = angle;
    jeep->GetWheels()[1].mSpinAngle = angle;
    Matrix4x4 left;
    Matrix4x4 right;
    ASSERT_TRUE(jeep->GetWheelMatrix(0, left));
    ASSERT_TRUE(jeep->GetWheelMatrix(1, right));
    Matrix4x4 none;
    // Four wheels have the indices 0 to 3; the first index past them is refused.
    EXPECT_FALSE(jeep->GetWheelMatrix(4, none));
    // The spin in each wheel's bone frame: the drawn matrix without the bone's placement.
    auto spinOf = [&](int wheel, const Matrix4x4& drawn)
    {
        // Matrices act on row vectors here, so a drawn wheel is spin * bone * world, and
        // multiplying by the inverse of bone * world on the right leaves the spin. A turn about
        // the first axis has the second row (0, cos, sin), from which atan2 reads the signed
        // angle.
        Matrix4x4 placement =
            jeep->GetBinding()->GetBoneMatrix(jeep->GetWheels()[wheel].mBoneIndex) * jeep->GetWorldTransform();
        Matrix4x4 inverse;
        inverse.InverseAffine(placement);
        const Matrix4x4 spin = drawn * inverse;
        return std::atan2(spin(1, 2), spin(1, 1));
    };
    EXPECT_NEAR(spinOf(0, left), angle, 1e-5f);
    EXPECT_NEAR(spinOf(1, right), -angle, 1e-5f);
    // So the tops of both wheels move the same way in the world.
    const Vector3 top(0.0f, 0.0f, 0.4f);
    const Vector3 leftTop = left.TransformPoint(top) - left.GetTranslation();
    // The mirrored wheel's third axis points down, so its top in the world is at -0.4 in its own
    // frame.
    const Vector3 rightTop = right.TransformPoint(Vector3(0.0f, 0.0f, -0.4f)) - right.GetTranslation();
    EXPECT_NEAR(leftTop.y, rightTop.y, 1e-5f);
}

TEST_F(WheeledVehicleTest, ADestroyedVehicleDrawsNoWheels)
{
    auto* jeep = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Jeep");
    DrawableEntity drawable(jeep, DrawableRenderState());
    jeep->Render(nullptr, drawable);
    EXPECT_EQ(mWheelMesh->mDrawn.size(), 4u);
    jeep->Destruct();
    jeep->Render(nullptr, drawable);
    // The mesh's list is never cleared between the two calls, so a count still at 4 rather than 8
    // means the second Render drew no wheel.
    EXPECT_EQ(mWheelMesh->mDrawn.size(), 4u);
}

TEST_F(WheeledVehicleTest, OnTheRoadTheFourWheelsTouchTheGroundWithinTheSuspensionLimits)
{
    MakeRoad();
    auto* jeep = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Jeep");
    const float radius = jeep->GetWheelRadius();
    // Half of the test wheel mesh's height, whose bounds run from -0.4 to 0.4.
    ASSERT_EQ(radius, 0.4f);
    // Off the road's triangle edges, which a vertical line through them can miss.
    jeep->Teleport(Vector3(0.3f, -1.87f, RoadHeight(0.3f, -1.87f)), Quaternion::Identity, true);
    Vector3 lastPosition(0.3f, -1.87f, 0.0f);
    Quaternion lastRotation = Quaternion::Identity;
    for (int move = 0; move < 8; ++move)
    {
        SCOPED_TRACE(move);
        // The eight moves of 0.5 take y from -1.87 to 2.13. The target's height stays 0: the
        // body's height has to come from the ground under the wheels.
        const Vector3 target = lastPosition + Vector3(0.0f, 0.5f, 0.0f);
        Quaternion rotation = Quaternion::Identity;
        ASSERT_TRUE(jeep->PlaceOnGround(target, rotation, lastPosition, lastRotation));
        // The last position and rotation are passed in and updated by the call, so each move
        // starts where the one before ended.
        EXPECT_EQ(lastPosition, target);
        for (int wheel = 0; wheel < 4; ++wheel)
        {
            SCOPED_TRACE(wheel);
            const WheelState& state = jeep->GetWheels()[wheel];
            EXPECT_LE(std::fabs(state.mSuspensionOffset), WheeledVehicle::kSuspensionLimit * radius + 1e-6f);
            Matrix4x4 drawn;
            ASSERT_TRUE(jeep->GetWheelMatrix(wheel, drawn));
            const Vector3 centre = drawn.GetTranslation();
            // On a slope of 0.1 the centre stands 0.4 * sqrt(1.01), about 0.402, above the ground
            // measured straight down; the tolerance covers that difference.
            EXPECT_NEAR(centre.z - RoadHeight(centre.x, centre.y), radius, 0.01f);
            // Forward along the road: every wheel turned back by the distance over the radius.
            EXPECT_GT(state.mSpinAngle, 0.0f);
        }
    }
    // The body pitches with the road: its up axis leans back as the road rises ahead.
    const Vector3 up = jeep->GetWorldTransform().GetRow3(2);
    // A road rising 0.1 per unit of y has the normal (0, -0.1, 1) / sqrt(1.01), so the up axis has
    // a y of about -0.0995.
    EXPECT_NEAR(up.y, -0.1f / std::sqrt(1.01f), 0.03f);
    EXPECT_GT(jeep->GetPosition().y, 1.5f);
}

TEST_F(WheeledVehicleTest, AMoveWithoutChangeMovesNothing)
{
    MakeRoad();
    auto* jeep = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Jeep");
    Vector3 lastPosition(0.0f, 0.0f, 0.0f);
    Quaternion lastRotation;
    lastRotation.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.3f);
    Quaternion rotation = lastRotation;
    const Vector3 before = jeep->GetPosition();
    // Target and rotation both equal the last ones, which is what makes this no move at all.
    EXPECT_FALSE(jeep->PlaceOnGround(Vector3::Zero, rotation, lastPosition, lastRotation));
    // The rotation is overwritten even though the call returns false: a turn of 0.3 goes in and
    // Identity comes out.
    EXPECT_EQ(rotation, Quaternion::Identity);
    EXPECT_EQ(jeep->GetPosition(), before);

    // Fewer than four wheels follow no ground.
    jeep->GetWheels().RemoveAt(3);
    rotation = Quaternion::Identity;
    // The target is a full unit away, so this refusal comes from the three wheels and not from a
    // lack of movement.
    EXPECT_FALSE(jeep->PlaceOnGround(Vector3(0.0f, 1.0f, 0.0f), rotation, lastPosition, lastRotation));
}

TEST_F(WheeledVehicleTest, TheWheelsRoundTripThroughACheckpointAndACountThatDiffersIsRefused)
{
    auto* saved = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Saved");
    // Different fields on different wheels, so values read back into the wrong wheel or field
    // would show.
    saved->GetWheels()[2].mSpinAngle = 1.25f;
    saved->GetWheels()[3].mSuspensionOffset = -0.1f;
    CheckpointStream stream;
    saved->SaveState(stream);
    auto* loaded = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Loaded");
    loaded->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    // The load must use up the whole record: bytes left over would mean that saving and loading
    // disagree on the layout.
    EXPECT_EQ(stream.GetReadPosition(), stream.GetSize());
    EXPECT_EQ(loaded->GetWheels()[2].mSpinAngle, 1.25f);
    EXPECT_EQ(loaded->GetWheels()[3].mSuspensionOffset, -0.1f);

    SystemReportCapture reports;
    CheckpointStream again;
    saved->SaveState(again);
    // The record holds four wheels and the vehicle now has three; the refused load must not change
    // that count to fit.
    loaded->GetWheels().RemoveAt(0);
    loaded->LoadState(again);
    EXPECT_TRUE(again.HasReadFailed());
    EXPECT_EQ(loaded->GetWheels().GetCount(), 3);
}

TEST_F(WheeledVehicleTest, TheAIReferenceOfAWheeledVehicleClaimsWaypoints)
{
    auto* jeep = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Jeep");
    // Asked through the vehicle's own reference, so the kind shows which set of answers a
    // WheeledVehicle hands out.
    EXPECT_EQ(jeep->GetAIObjectRef().Answers().GetKind(jeep), AIVehicleInterfaceZor::kKind);
}

// The vehicle's part comes first and is applied as it is read: wheels refused after it put it back.
TEST_F(WheeledVehicleTest, RefusedWheelsLeaveTheVehicleWhereItWas)
{
    auto* saved = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Saved");
    (void)saved->Teleport(Vector3(5.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    CheckpointStream stream;
    saved->SaveState(stream);
    std::vector<uint8_t> bytes(stream.GetBytes(), stream.GetBytes() + stream.GetSize());
    // The last wheel's suspension is no number.
    const uint32_t notANumber = 0x7FC00000u;
    // This works only while the wheels are the end of the record and the suspension is a wheel's
    // last value; anything saved after them would be overwritten instead. The pattern is a quiet
    // NaN in a 32-bit float.
    std::memcpy(&bytes[bytes.size() - 4], &notANumber, 4);
    for (bool fewerWheels : {false, true})
    {
        SCOPED_TRACE(fewerWheels ? "a wheel count that differs" : "a wheel that is no number");
        // Each pass reads a stream of its own, since a load moves the read position and leaves the
        // failure mark set.
        std::unique_ptr<CheckpointStream> spoilt = stream.CopyWithBytes(bytes.data(), int(bytes.size()));
        auto* loaded = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Loaded");
        if (fewerWheels)
        {
            loaded->GetWheels().RemoveAt(0);
        }
        (void)loaded->Teleport(Vector3(0.0f, 3.0f, 0.0f), Quaternion::Identity, true);

        SystemReportCapture reports;
        loaded->LoadState(*spoilt);
        EXPECT_TRUE(spoilt->HasReadFailed());
        // The record says (5, 0, 0), so finding (0, 3, 0) shows that the position it carried did
        // not stay.
        EXPECT_EQ(loaded->GetPosition(), Vector3(0.0f, 3.0f, 0.0f));
    }
}

// A record without a crew lets the loaded vehicle's crew go as its vehicle part is read; spoilt wheels after it give
// the crew back with the rest.
TEST_F(WheeledVehicleTest, RefusedWheelsAfterARecordWithoutACrewKeepTheCrew)
{
    auto* saved = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Saved");
    (void)saved->Teleport(Vector3(5.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    CheckpointStream stream;
    saved->SaveState(stream);
    std::vector<uint8_t> bytes(stream.GetBytes(), stream.GetBytes() + stream.GetSize());
    const uint32_t notANumber = 0x7FC00000u;
    std::memcpy(&bytes[bytes.size() - 4], &notANumber, 4);
    std::unique_ptr<CheckpointStream> spoilt = stream.CopyWithBytes(bytes.data(), int(bytes.size()));

    auto* loaded = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Loaded");
    auto* crew = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Crew");
    // Only the loaded vehicle gets a crew; the saved one had none when its record was written.
    // Another vehicle serves as the crew, as the test needs just an object to compare by pointer.
    loaded->SetCrew(crew);
    (void)loaded->Teleport(Vector3(0.0f, 3.0f, 0.0f), Quaternion::Identity, true);
    SystemReportCapture reports;
    loaded->LoadState(*spoilt);
    EXPECT_TRUE(spoilt->HasReadFailed());
    EXPECT_EQ(loaded->GetCrew(), crew);
    EXPECT_EQ(loaded->GetPosition(), Vector3(0.0f, 3.0f, 0.0f));
}

} // namespace
