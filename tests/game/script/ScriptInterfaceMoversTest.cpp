/*
 * Runs spline movers from script in a real level and checks where they carry a platform. The
 * fixture builds the sample level, starts it through the game system and finds the plate to move;
 * each test then has a Lua function create movers through the "game" global, looks them up in the
 * world database by their path's name and steps the mover manager by hand. Time passes for the
 * movers only through Frames, which makes the expected positions exact sums of speed and time.
 */
#include "game/script/ScriptInterface.h"

#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionResource.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "core/script/ScriptMessage.h"
#include "entity/core/ObjectMoverManager.h"
#include "entity/paths/ObjectOnSplineMover.h"
#include "entity/paths/PathInstance.h"
#include "entity/services/GameSystemService.h"
#include "entity/vehicles/WheeledVehicleSplineMover.h"
#include "game/description/GamePlayInfo.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileText.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{

// The sample disc's test level started through the game system, with a level script of the test's own that makes
// spline movers through the game interface, as a mission script does.
class SplineMoversInTheLevel : public LumpWorld
{
protected:
    SplineMoversInTheLevel()
    {
        for (const char* lump : {"GameMode.Test", "Mission.Test", "Level.Test"})
        {
            std::string bytes;
            Build("lumps", lump, bytes);
            const std::string name = lump;
            // The lump name is split at its dot: "Level.Test" is stored as type "Level" and name
            // "Test", the name handed to the level and script setters below.
            SetLump(name.substr(0, name.find('.')), name.substr(name.find('.') + 1), bytes);
        }
        std::string particles;
        Build("effects", "particles", particles);
        mDevice->SetFile("effects/particles.Core", particles);
        AddSamplePickups();
        AddSampleScenery();
        mApplication.Reset(RttiCast<ScriptInterface>(CreateApplication()));
        SetApplication(mApplication.Get());
        // The service installed before is kept so that the destructor can put it back for later
        // tests.
        mPrevious = GameSystemService::Install(mApplication.Get());
        mApplication->Start();
        EXPECT_TRUE(mApplication->ReadUserSettings());
        GamePlayInfo* game = mApplication->GetGamePlayInfo();
        (void)game->SetLevelFile(String("Test"));
        (void)game->SetModeScript(String("Test"));
        (void)game->SetMissionScript(String("Test"));
        // The level file and the scripts have to be chosen before this call, and the world
        // searched below is fetched after it.
        mApplication->StartLevel();
        mWorld = mApplication->GetWorldDatabase();
        // A collision instance has no name of its own: the platform is the one of the plate.
        Array<CoreObject*> instances;
        mWorld->FindAllObjectsOfClass(&CollisionInstance::StaticClassDescriptor, instances);
        for (CoreObject* object : instances)
        {
            auto* instance = RttiCast<CollisionInstance>(object);
            // The resource is checked for null first because the name is read through it. If
            // several instances used this plate, the last one found would be kept.
            if (instance->GetResource() != nullptr && instance->GetResource()->GetName() == String("PlatformPlate"))
            {
                mPlatform = instance;
            }
        }
    }

    // The level is ended while the application is still installed as the running one. Both globals
    // are then reset in the body, before the counted mApplication member is released, so neither
    // is left pointing at it.
    ~SplineMoversInTheLevel() override
    {
        mApplication->SetLevelFinished(true);
        mApplication->EndLevel();
        GameSystemService::Install(mPrevious);
        SetApplication(nullptr);
    }

    // Loading the source only defines the functions; "game" and "platform" are looked up when the
    // function runs, so setting them after the load but before the call is enough.
    void Run(const char* source, const char* function)
    {
        ASSERT_TRUE(LoadScriptSource(mScript.GetContext(), source));
        mScript.SetGlobalObject(String("game"), mApplication.Get());
        mScript.SetGlobalObject(String("platform"), mPlatform);
        ASSERT_TRUE(mScript.GetContext().CallFunction(function)) << mScript.GetContext().GetLastError().GetText();
    }

    // A mover is found under the name of the path it was asked for, even when no such path exists.
    // The class descriptor keeps the path of the same name from being returned instead.
    ObjectOnSplineMover* Mover(const char* name) const
    {
        return RttiCast<ObjectOnSplineMover>(
            mWorld->FindObject(&ObjectOnSplineMover::StaticClassDescriptor, String(name), String(), false));
    }

    PathInstance* Path(const char* name) const
    {
        return RttiCast<PathInstance>(
            mWorld->FindObject(&PathInstance::StaticClassDescriptor, String(name), String(), false));
    }

    // The movers' frames: every mover of the level, the player's included, runs through the manager.
    void Frames(int count, float dt)
    {
        ObjectMoverManager* movers = mApplication->GetObjectMoverManager();
        ASSERT_NE(movers, nullptr);
        for (int frame = 0; frame < count; ++frame)
        {
            movers->Update(dt);
        }
    }

    Counted<ScriptInterface> mApplication;
    GameSystemService* mPrevious = nullptr;
    ObjectDatabase* mWorld = nullptr;
    CollisionInstance* mPlatform = nullptr;
    CoreScript mScript;
};

TEST_F(SplineMoversInTheLevel, AScriptedMoverCarriesThePlatformAroundTheRoomLoop)
{
    ASSERT_NE(mPlatform, nullptr);
    PathInstance* loop = Path("RoomLoop");
    ASSERT_NE(loop, nullptr);
    // This length is what the lap sums below rest on: the mover's position runs from 0 to 36 and
    // then starts again.
    EXPECT_EQ(loop->GetLength(), 36.0f);
    Run(R"(
        function make()
            mover = game:CreateSplineMover("RoomLoop")
            mover:AttachTo(platform)
            mover:SetLooping(1)
            mover:SetAcceleration(1)
            mover:SetMaxSpeed(2)
            mover:SetSpeed(2)
            mover:AddEventTag(10, "FirstCorner")
            mover:Start()
        end
    )",
        "make");
    // Setting the speed to the maximum at the start leaves no speeding-up phase, so the distance
    // covered is simply 2 times the elapsed time.
    ObjectOnSplineMover* mover = Mover("RoomLoop");
    ASSERT_NE(mover, nullptr);
    EXPECT_TRUE(mover->IsMoving());
    EXPECT_EQ(mover->GetPath(), loop);
    EXPECT_EQ(mover->GetNode(), mPlatform);
    // Attaching placed it at the loop's start.
    EXPECT_EQ(mPlatform->GetLocalTransform().GetTranslation(), Vector3(-5.0f, -4.0f, 0.0f));

    // 2.5 s at 2 m/s: halfway along the south side, facing along +x.
    Frames(25, 0.1f);
    // GetCurrentTime gives the place along the path, not seconds: 25 frames of 0.1 s at speed 2
    // make 5. From the start at x = -5 that brings the plate to x = 0.
    EXPECT_NEAR(mover->GetCurrentTime(), 5.0f, 1e-4f);
    const Matrix4x4 placed = mPlatform->GetLocalTransform();
    EXPECT_NEAR(placed.GetTranslation().x, 0.0f, 1e-4f);
    EXPECT_NEAR(placed.GetTranslation().y, -4.0f, 1e-4f);
    EXPECT_NEAR(placed.GetRow3(1).x, 1.0f, 1e-5f);
    EXPECT_NEAR(mover->GetCurrentVelocity(), 2.0f, 1e-3f);
    // The world box of the plate went along.
    EXPECT_NEAR((mPlatform->GetWorldBox().mMin.x + mPlatform->GetWorldBox().mMax.x) * 0.5f, 0.0f, 1e-4f);

    // Once round and a bit: the corner's tag, then "End" at the seam, and the plate back near its start.
    Frames(165, 0.1f);
    // The queue may hold other messages as well, so each flag stays set once its message has been
    // seen. For "End" the sender and the carried object are checked too.
    bool corner = false;
    bool end = false;
    for (const Counted<ScriptMessage>& message : mApplication->GetScriptMessageQueue()->GetReadyMessages())
    {
        corner = corner || message->GetID() == String("FirstCorner");
        end = end ||
              (message->GetID() == String("End") && message->GetSender() == mover && message->GetObject() == mPlatform);
    }
    EXPECT_TRUE(corner);
    EXPECT_TRUE(end);
    // In all 190 frames, or 19 s, have passed: 38 units, which is 2 beyond the 36 of the loop. The
    // plate is therefore 2 past its start, at x = -5 + 2 = -3.
    EXPECT_NEAR(mover->GetCurrentTime(), 2.0f, 1e-3f);
    EXPECT_NEAR(mPlatform->GetLocalTransform().GetTranslation().x, -3.0f, 1e-3f);
}

TEST_F(SplineMoversInTheLevel, AMoverSentDownTheRoadStopsAtItsDestination)
{
    ASSERT_NE(mPlatform, nullptr);
    Run(R"(
        function drive()
            local car = game:CreateSplineMover("Road")
            car:AttachTo(platform)
            car:SetMaxSpeed(3)
            car:SetAcceleration(1.5)
            car:AddDestinationTag(24, "RoadEnd", 4)
            car:GoToDestinationTag("RoadEnd")
        end
    )",
        "drive");
    // The script's "car" is a local and gone once drive() returns, so the mover is fetched from
    // the world by its path's name.
    ObjectOnSplineMover* car = Mover("Road");
    ASSERT_NE(car, nullptr);
    // The first frame runs even if the mover does not report moving yet. The limit of 600 frames
    // is 20 s; speeding up at 1.5 to 3 takes 2 s and 3 units, and the other 21 units take 7 s at
    // full speed, which leaves ample room for slowing down.
    for (int frame = 0; frame < 600 && (frame == 0 || car->IsMoving()); ++frame)
    {
        Frames(1, 1.0f / 30.0f);
    }
    EXPECT_FALSE(car->IsMoving());
    // Compared exactly: a step at full speed covers 0.1, so the mover has to land on the tag
    // itself and not merely within a step of it.
    EXPECT_EQ(car->GetCurrentTime(), 24.0f);
    Vector3 end;
    Quaternion rotation;
    // The expected place comes from the path at the same position. The two lower bounds then make
    // sure that this is a point well down the road, not one near the origin.
    Path("Road")->Evaluate(24.0f, end, rotation);
    EXPECT_EQ(mPlatform->GetLocalTransform().GetTranslation(), end);
    EXPECT_GT(end.x, 10.0f);
    EXPECT_GT(end.y, 8.0f);
}

TEST_F(SplineMoversInTheLevel, AnUnknownPathIsReportedAndTheMoverIsMadeWithoutOneAndTheWheeledMoverOnItsPath)
{
    // The capture has to exist before the script runs, since the report about the missing path is
    // made during that call.
    SystemReportCapture reports;
    Run(R"(
        function make()
            lost = game:CreateSplineMover("Nowhere")
            wheeled = game:CreateWheeledVehicleSplineMover("Road")
        end
        function ask() if wheeled == nil then return "nil" else return "mover" end end
    )",
        "make");
    EXPECT_TRUE(SystemReportCapture::Contains("PathInstance 'Nowhere' not found !"));
    ObjectOnSplineMover* lost = Mover("Nowhere");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->GetPath(), nullptr);
    EXPECT_TRUE(mWorld->Contains(lost));
    // The wheeled-vehicle mover is made on its path too.
    const char* answer = nullptr;
    // "lost" and "wheeled" are script globals, so a second call into the same context still sees
    // what make() stored.
    ASSERT_TRUE(mScript.GetContext().CallFunctionWithResult("ask", 's', &answer));
    EXPECT_STREQ(answer, "mover");
    // Asking for the derived class shows that a wheeled mover was made, not just a plain one on
    // the same path.
    auto* wheeled = RttiCast<WheeledVehicleSplineMover>(
        mWorld->FindObject(&WheeledVehicleSplineMover::StaticClassDescriptor, String("Road"), String(), false));
    ASSERT_NE(wheeled, nullptr);
    EXPECT_EQ(wheeled->GetPath(), Path("Road"));
}

} // namespace
