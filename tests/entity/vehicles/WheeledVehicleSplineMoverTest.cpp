/*
 * Drives a WheeledVehicle along a straight path with a mover and checks where it stops, how its
 * wheels meet the road and that its body sways; a second test attaches the mover to a plain node,
 * which must stay put. Both tests set the path first, then attach, then give speed and
 * acceleration, and only then start and run fixed frames. The fixture holds the path and the
 * mover, so both outlive a test's locals.
 */
#include "entity/vehicles/WheeledVehicleSplineMover.h"

#include "core/object/ClassRegistry.h"
#include "entity/paths/PathInstance.h"
#include "entity/paths/PathResource.h"
#include "entity/vehicles/WheeledVehicle.h"
#include "tests/entity/vehicles/RoadWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

class WheeledVehicleSplineMoverTest : public RoadWorld
{
protected:
    // A straight path up the road at x = 0.3 (off the road's triangle edges) from y = -7.87, heading +y, of the length.
    PathInstance* MakeRoadPath(float length)
    {
        Counted<PathResource> resource(new PathResource());
        Array<PathElement> samples;
        // Each sample's time is its distance from the start, so a time on this path is also a
        // length: 12 lies at y = -7.87 + 12 = 4.13. The height stays 0, as the wheels find the
        // ground.
        samples.Add(PathElement(0.0f, Vector3(0.3f, -7.87f, 0.0f), Quaternion::Identity));
        samples.Add(PathElement(length, Vector3(0.3f, -7.87f + length, 0.0f), Quaternion::Identity));
        resource->SetSamples(samples);
        mPath.Reset(new PathInstance());
        mPath->SetPath(resource.Get(), kAttributeReasonDefault);
        return mPath.Get();
    }

    WheeledVehicleSplineMover* MakeMover()
    {
        AddToDatabaseCallback callback(mDatabase);
        mMover.Reset(RttiCast<WheeledVehicleSplineMover>(
            ClassRegistry::CreateObject(&WheeledVehicleSplineMover::StaticClassDescriptor, callback)));
        EXPECT_NE(mMover, nullptr);
        return mMover.Get();
    }

    Counted<PathInstance> mPath;
    Counted<WheeledVehicleSplineMover> mMover;
};

TEST_F(WheeledVehicleSplineMoverTest, AVehicleDrivesTheRoadOnItsWheelsAndStopsAtItsDestination)
{
    MakeRoad();
    auto* jeep = MakeVehicle<WheeledVehicle>(mWheeledResource.Get(), "Jeep");
    const float radius = jeep->GetWheelRadius();
    WheeledVehicleSplineMover* mover = MakeMover();
    mover->SetPath(MakeRoadPath(16.0f));
    mover->AttachToNode(jeep);
    jeep->SetMover(mover);
    ASSERT_EQ(mover->GetVehicle(), jeep);
    // Attaching puts the vehicle on the path's start.
    EXPECT_NEAR(jeep->GetPosition().y, -7.87f, 1e-5f);
    mover->SetMaxSpeed(4.0f);
    mover->SetAcceleration(2.0f);
    // Short of the path's end at 16, so the halt can't come from the path running out.
    mover->AddDestinationTag(12.0f, String("Checkpoint"), 2.0f);
    mover->GoToDestinationTag(String("Checkpoint"));
    const float dt = 1.0f / 30.0f;
    float swayReached = 0.0f;
    int frames = 0;
    // The cap of 600 frames, 20 seconds, ends the loop if the mover never stops. Speeding up to 4
    // at 2 per second takes 2 seconds and 4 units; with braking to match and 4 units at full
    // speed, the trip needs about 5 seconds, or 150 frames.
    for (; frames < 600 && mover->IsMoving(); ++frames)
    {
        mover->Update(dt);
        jeep->LateUpdate(dt);
        // Keeps the peak, as the sway left in the last frame would not show what happened on the
        // way.
        swayReached = std::max(swayReached, std::fabs(jeep->GetAccelerationSway()));
    }
    ASSERT_FALSE(mover->IsMoving()) << frames;
    EXPECT_EQ(mover->GetCurrentTime(), 12.0f);
    // Along the path by its time, on the ground by its wheels, and the body swayed with the speed's changes.
    EXPECT_NEAR(jeep->GetPosition().x, 0.3f, 1e-4f);
    EXPECT_NEAR(jeep->GetPosition().y, -7.87f + 12.0f, 1e-3f);
    EXPECT_GT(swayReached, 0.0f);
    for (int wheel = 0; wheel < 4; ++wheel)
    {
        SCOPED_TRACE(wheel);
        const WheelState& state = jeep->GetWheels()[wheel];
        EXPECT_LE(std::fabs(state.mSuspensionOffset), WheeledVehicle::kSuspensionLimit * radius + 1e-6f);
        Matrix4x4 drawn;
        ASSERT_TRUE(jeep->GetWheelMatrix(wheel, drawn));
        const Vector3 centre = drawn.GetTranslation();
        EXPECT_NEAR(centre.z - RoadHeight(centre.x, centre.y), radius, 0.01f);
    }
    jeep->SetMover(nullptr);
}

TEST_F(WheeledVehicleSplineMoverTest, AttachedToSomethingElseItMovesNothing)
{
    MakeRoad();
    Counted<WorldNode> node(new WorldNode());
    WheeledVehicleSplineMover* mover = MakeMover();
    mover->SetPath(MakeRoadPath(16.0f));
    mover->AttachToNode(node.Get());
    // A plain WorldNode is no vehicle, so Start and the 30 updates, one second in all, must leave
    // both the node and the mover's velocity unchanged.
    EXPECT_EQ(mover->GetVehicle(), nullptr);
    const Vector3 before = node->GetLocalTransform().GetRow3(3);
    mover->SetMaxSpeed(4.0f);
    mover->SetAcceleration(2.0f);
    mover->Start();
    for (int frame = 0; frame < 30; ++frame)
    {
        mover->Update(1.0f / 30.0f);
    }
    EXPECT_EQ(node->GetLocalTransform().GetRow3(3), before);
    EXPECT_EQ(mover->GetCurrentVelocity(), 0.0f);
    // The node is a local and goes before the fixture's mover, so the mover lets go of it first.
    mover->AttachToNode(nullptr);
}

} // namespace
