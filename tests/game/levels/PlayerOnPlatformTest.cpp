// The player on the test level's moving platform, driven through the game system's frames by a scripted pad: the
// level's plate sent along its path "PlatformRun" inside the sample room by a spline mover a script would make, the
// player walked east from "RoomStart" onto it, carried along with it while the pad is idle, and walked on off its
// front edge and up the ramp. A frame of the ride is written as a PNG file to the test's temporary folder, showing
// the view drawn.

#include "tests/game/PlayerOnTestLevel.h"

#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionResource.h"
#include "core/object/ObjectDatabase.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/movers/HumanoidActorMover.h"
#include "entity/paths/ObjectOnSplineMover.h"
#include "entity/view/FirstPerson.h"

#include <cmath>

namespace
{

class PlayerOnPlatform : public PlayerOnTestLevel
{
protected:
    // The level's collision instance of the plate "PlatformPlate".
    CollisionInstance* FindPlatform()
    {
        Array<CoreObject*> instances;
        mApplication->GetWorldDatabase()->FindAllObjectsOfClass(&CollisionInstance::StaticClassDescriptor, instances);
        for (CoreObject* object : instances)
        {
            auto* instance = RttiCast<CollisionInstance>(object);
            if (instance->GetResource() != nullptr && instance->GetResource()->GetName() == String("PlatformPlate"))
            {
                return instance;
            }
        }
        return nullptr;
    }

    const CoreObject* StoodOn() const
    {
        auto* mover = RttiCast<HumanoidActorMover>(mPlayer->GetMover());
        return mover != nullptr ? mover->GetPlatform() : nullptr;
    }
};

TEST_F(PlayerOnPlatform, ThePlayerWalksOntoThePlatformRidesItAndWalksOffUpTheRamp)
{
    MakePlayer({"Rifle"}, false);
    ASSERT_FALSE(HasFatalFailure());
    CollisionInstance* plate = FindPlatform();
    ASSERT_NE(plate, nullptr);
    // As a mission script does: a spline mover on the room's platform path, the plate attached, held at the start.
    auto* mover = RttiCast<ObjectOnSplineMover>(mApplication->CreateSplineMover(String("PlatformRun")));
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(mover->GetPath(), nullptr);
    mover->AttachToNode(plate);
    mover->SetMaxSpeed(1.0f);
    mover->SetAcceleration(2.0f);
    const Vector3 plateStart = plate->GetWorldTransform().GetTranslation();
    EXPECT_NEAR((plateStart - Vector3(-1.5f, -2.0f, 0.05f)).Length(), 0.0f, 1e-5f);
    Run(Idle(), 10);
    EXPECT_NEAR(mPlayer->GetPosition().x, -3.0f, 0.05f);
    EXPECT_NEAR(mPlayer->GetPosition().z, 0.0f, 0.02f);
    EXPECT_NE(StoodOn(), plate);

    // East along the south wall until the feet are near the plate's middle (it spans x from -2.5 to -0.5); the walk
    // slows to a stop over half a metre or so.
    int frames = 0;
    for (; frames < 200 && mPlayer->GetPosition().x < -2.1f; ++frames)
    {
        Run(Forward(), 1);
    }
    ASSERT_LT(frames, 200) << "the walk reaches the plate";
    Run(Idle(), 20);
    const Vector3 on = mPlayer->GetPosition();
    EXPECT_GT(on.x, -2.2f);
    EXPECT_LT(on.x, -0.8f);
    EXPECT_NEAR(on.z, 0.05f, 0.02f) << "on the plate's top, above the floor";
    EXPECT_EQ(StoodOn(), plate);

    // The plate goes east to its path's end (a destination tag there) and the idle player goes with it, on it all the
    // way, the camera with him.
    mover->AddDestinationTag(1.5f, String("RampFoot"), 0.5f);
    mover->GoToDestinationTag(String("RampFoot"));
    for (int chunk = 0; chunk < 20 && mover->IsMoving(); ++chunk)
    {
        Run(Idle(), 10);
        SCOPED_TRACE(chunk);
        const Vector3 at = mPlayer->GetPosition();
        const Vector3 plateAt = plate->GetWorldTransform().GetTranslation();
        // A move of the plate reaches the player in his next move: at 1 m/s a frame's step behind, at most.
        EXPECT_NEAR(at.x - plateAt.x, on.x - plateStart.x, 0.1f);
        EXPECT_NEAR(at.y, on.y, 0.02f);
        EXPECT_NEAR(at.z, 0.05f, 0.02f);
        EXPECT_EQ(StoodOn(), plate);
        const Vector3 eye = mView->GetCameraWorldMatrix().GetTranslation();
        EXPECT_NEAR(eye.x, at.x, 0.3f);
        EXPECT_GT(eye.z, at.z + 1.2f);
    }
    EXPECT_FALSE(mover->IsMoving());
    Run(Idle(), 5);
    EXPECT_EQ(mover->GetCurrentTime(), 1.5f);
    EXPECT_NEAR(plate->GetWorldTransform().GetTranslation().x, 0.0f, 1e-4f);
    EXPECT_NEAR(mPlayer->GetPosition().x - on.x, 1.5f, 0.02f) << "carried the plate's 1.5 m";
    EXPECT_EQ(StoodOn(), plate);
    const GsPicture ride = WriteFrame("ride");
    ExpectViewDrawn(ride);

    // Walked on to the east, off the plate's front edge and up the ramp: the plate no longer carries him.
    for (frames = 0; frames < 200 && mPlayer->GetPosition().x < 2.5f; ++frames)
    {
        Run(Forward(), 1);
    }
    ASSERT_LT(frames, 200) << "the walk goes on up the ramp";
    Run(Idle(), 10);
    const Vector3 off = mPlayer->GetPosition();
    EXPECT_GT(off.z, 0.4f) << "up the ramp";
    EXPECT_NEAR(off.y, on.y, 0.1f);
    EXPECT_NE(StoodOn(), plate);
}

} // namespace
