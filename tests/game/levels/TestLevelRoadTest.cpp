// The sample disc's wheeled vehicle on the test level's "Road": placed by a record that names the disc's resource
// "WheeledVehicle", driven by a wheeled-vehicle spline mover to the road's destination tag, its four wheels on the
// level's ground all the way.

#include "base/math/Matrix.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "entity/paths/PathInstance.h"
#include "entity/vehicles/WheeledVehicle.h"
#include "entity/vehicles/WheeledVehicleSplineMover.h"
#include "tests/game/levels/TestLevelFromCache.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

class TestLevelRoadTest : public TestLevelFromCache
{
protected:
    // The level's collision goes into a world of the test's own, made current before the level loads.
    TestLevelRoadTest() : mSavedCollision(gGlobalContext.mCollisionInterface)
    {
        mWorld.Reset(new CollisionWorld());
        gGlobalContext.mCollisionInterface = mWorld.Get();
    }
    ~TestLevelRoadTest() override
    {
        if (mCar != nullptr)
        {
            mCar->SetMover(nullptr);
        }
        mDatabase->RemoveAllObjects();
        gGlobalContext.mCollisionInterface = mSavedCollision;
    }

    // A lump of the test's own that places the disc's wheeled vehicle by its resource at the road's start.
    void PlaceCar()
    {
        const std::string text = "record \"WheeledVehicle\"\n"
                                 "entry \"General.Name\" string\n"
                                 "entry \"General.Orientation\" matrix\n"
                                 "entry \"General.Resource\" resref\n"
                                 "object 1\n"
                                 "own u32 1\n"
                                 "set \"General.Name\" \"Road car\"\n"
                                 "set \"General.Orientation\" 0 1 0 0  -1 0 0 0  0 0 1 0  -10 8 0 1\n"
                                 "set \"General.Resource\" extern \"entity/vehicles\" \"WheeledVehicle\"\n";
        LoadLumpText("Level", "RoadCar", text);
        mCar = Find<WheeledVehicle>("Road car");
        ASSERT_NE(mCar, nullptr);
    }

    // The wheels' places: the pose taken as a frame's phase 3 takes it.
    void Pose(float dt) { mCar->UpdatePhase(3, dt); }

    CollisionInterface* mSavedCollision = nullptr;
    Counted<CollisionWorld> mWorld;
    WheeledVehicle* mCar = nullptr;
};

TEST_F(TestLevelRoadTest, TheDiscsCarDrivesTheRoadOnItsWheelsAndStopsAtTheRoadsEnd)
{
    LoadLevel();
    PlaceCar();
    ASSERT_FALSE(HasFatalFailure());
    auto* resource = RttiCast<WheeledVehicleResource>(mCar->GetResource());
    ASSERT_NE(resource, nullptr);
    EXPECT_TRUE(resource->GetName() == String("WheeledVehicle"));
    ASSERT_EQ(mCar->GetWheels().GetCount(), 4);
    const float radius = mCar->GetWheelRadius();
    ASSERT_GT(radius, 0.0f);
    PathInstance* road = Find<PathInstance>("Road");
    ASSERT_NE(road, nullptr);

    AddToDatabaseCallback callback(mDatabase);
    Counted<WheeledVehicleSplineMover> mover(RttiCast<WheeledVehicleSplineMover>(
        ClassRegistry::CreateObject(&WheeledVehicleSplineMover::StaticClassDescriptor, callback)));
    ASSERT_NE(mover, nullptr);
    // As a mission script drives it: the destination "RoadEnd" at 24, braking from 4 before it.
    mover->SetPath(road);
    mover->AttachToNode(mCar);
    mCar->SetMover(mover.Get());
    ASSERT_EQ(mover->GetVehicle(), mCar);
    mover->SetMaxSpeed(3.0f);
    mover->SetAcceleration(1.5f);
    mover->AddDestinationTag(24.0f, String("RoadEnd"), 4.0f);
    mover->GoToDestinationTag(String("RoadEnd"));

    const float dt = 1.0f / 30.0f;
    float largestOffset = 0.0f;
    int frames = 0;
    for (; frames < 900 && mover->IsMoving(); ++frames)
    {
        mover->Update(dt);
        mCar->LateUpdate(dt);
        Pose(dt);
        if (frames % 15 != 0)
        {
            continue;
        }
        SCOPED_TRACE(frames);
        for (int wheel = 0; wheel < 4; ++wheel)
        {
            SCOPED_TRACE(wheel);
            const WheelState& state = mCar->GetWheels()[wheel];
            largestOffset = std::max(largestOffset, std::fabs(state.mSuspensionOffset));
            Matrix4x4 drawn;
            ASSERT_TRUE(mCar->GetWheelMatrix(wheel, drawn));
            // The level's ground is flat at z = 0: each wheel's centre one radius above it.
            EXPECT_NEAR(drawn.GetTranslation().z, radius, 0.02f);
        }
    }
    ASSERT_FALSE(mover->IsMoving()) << frames;
    EXPECT_EQ(mover->GetCurrentTime(), 24.0f);
    EXPECT_LT(largestOffset, WheeledVehicle::kSuspensionLimit * radius);
    // At the road's end, past its bend: where the path is at 24, turned towards the bend's end.
    Vector3 end;
    Quaternion rotation;
    road->Evaluate(24.0f, end, rotation);
    EXPECT_NEAR(mCar->GetPosition().x, end.x, 1e-3f);
    EXPECT_NEAR(mCar->GetPosition().y, end.y, 1e-3f);
    EXPECT_NEAR(mCar->GetPosition().z, 0.0f, 0.05f);
    EXPECT_GT(end.x, 10.0f);
    EXPECT_GT(end.y, 8.0f);
    // Facing as the road does there, on the way round its bend (the ground is flat: no pitch or roll).
    Matrix4x4 facing;
    facing.FromQuaternion(rotation);
    const Vector3 forward = mCar->GetWorldTransform().GetRow3(1);
    EXPECT_NEAR(Vector3::Dot(forward, facing.GetRow3(1)), 1.0f, 1e-3f);
    EXPECT_GT(forward.y, 0.1f);
    EXPECT_NEAR(mCar->GetWorldTransform().GetRow3(2).z, 1.0f, 1e-3f);
    for (int wheel = 0; wheel < 4; ++wheel)
    {
        SCOPED_TRACE(wheel);
        EXPECT_GT(std::fabs(mCar->GetWheels()[wheel].mSpinAngle), 0.0f);
    }
}

} // namespace
