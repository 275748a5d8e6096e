// The sample disc's level "Objects" played through the game system's frames with the player's soldier driven by a
// scripted pad: its mission plays the door's cut scene in its first update with the players frozen, and after the
// scene the player walks to the wall switch and presses it, which throws the lever and, as he stands in the box before
// the switch, slides the gate.

#include "tests/game/PlayerOnTestLevel.h"

#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "collision/world/CollisionInstance.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/PadKeys.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "game/system/GameSystem.h"
#include "level/cutscenes/CutScene.h"
#include "level/cutscenes/CutSceneCamera.h"
#include "level/cutscenes/CutSceneInterface.h"
#include "level/objects/CountdownTimer.h"
#include "level/objects/PickupLaserCharge.h"
#include "level/objects/ToggleObject.h"
#include "mesh/skinned/SimpleAnimatingSkinnedMeshInstance.h"
#include "weapons/pickups/PickupResource.h"

#include <string>

namespace
{

class ObjectsLevel : public PlayerOnTestLevel
{
protected:
    ObjectsLevel()
    {
        mLevel = "Objects";
        mMission = "Objects";
    }

    template <typename T>
    T* Find(const char* name)
    {
        ObjectDatabase* world = mApplication->GetWorldDatabase();
        CoreObject* object = world->FindObject(&T::StaticClassDescriptor, String(name), String(), true);
        return object != nullptr ? RttiCast<T>(object) : nullptr;
    }

    bool Frozen()
    {
        int index = -1;
        return mPlayer->GetControllers().FindController(CutSceneInterface::kFrozenControllerKind, index);
    }

    std::string Result() { return mApplication->GetResultText().GetText(); }

    // Runs frames until the game time has passed the span, the pad held as read.
    void RunFor(const PadReading& reading, float seconds)
    {
        const float end = mApplication->GetTime() + seconds;
        for (int frame = 0; frame < 2000 && mApplication->GetTime() < end; ++frame)
        {
            Run(reading, 1);
        }
    }
};

TEST_F(ObjectsLevel, TheDoorOpensInItsCutSceneWithThePlayerFrozenThenTheWallSwitchThrowsTheLeverAndSlidesTheGate)
{
    mDrawLast = false;
    MakePlayer({"Rifle"}, false);
    ASSERT_FALSE(HasFatalFailure());
    // The level carries the room's floor and walls itself: without them a player made by the game (not by this
    // fixture, which adds the room) fell through the empty level and never saw the door or the lever.
    Array<CoreObject*> found;
    mApplication->GetWorldDatabase()->FindAllObjectsOfClass(&CollisionInstance::StaticClassDescriptor, found);
    ASSERT_EQ(found.GetCount(), 1) << "the room's collision";
    CollisionResource* room = static_cast<CollisionInstance*>(found[0])->GetResource();
    ASSERT_NE(room, nullptr) << "the room's collision, from the disc's objects";
    EXPECT_STREQ(room->GetName().GetText(), "RoomCollision");
    ToggleObject* lever = Find<ToggleObject>("Lever");
    ASSERT_NE(lever, nullptr);
    ASSERT_NE(lever->GetResource(), nullptr) << "the lever's mesh, from the disc's objects";
    auto* door = Find<SimpleAnimatingSkinnedMeshInstance>("DoorLeft");
    ASSERT_NE(door, nullptr);
    ASSERT_NE(Find<CutScene>("Cutscene.DoorOpen"), nullptr);
    ASSERT_NE(Find<CutSceneCamera>("DoorCamera"), nullptr);
    ASSERT_NE(Find<CutSceneCamera>("DoorCamera")->GetTrackInstance(), nullptr) << "the camera's keyed track";
    auto* charges = Find<PickupLaserCharge>("Charges1");
    ASSERT_NE(charges, nullptr);
    ASSERT_NE(charges->GetResource(), nullptr);
    EXPECT_STREQ(charges->GetResource()->GetName().GetText(), "LaserCharges3");
    Entity* gate = Find<Entity>("Gate");
    ASSERT_NE(gate, nullptr);
    const Vector3 gateStart = gate->GetPosition();

    // The mission's first update plays the scene: the player is frozen, the leaves open, the script's
    // "OnInitialize" has started the door's timer.
    Run(Forward(), 1);
    CutSceneInterface* cutScenes = mApplication->GetCutSceneInterface();
    ASSERT_NE(cutScenes, nullptr);
    EXPECT_TRUE(cutScenes->IsPlaying());
    EXPECT_TRUE(Frozen());
    ASSERT_NE(door->GetAnimationInstance(), nullptr);
    EXPECT_STREQ(door->GetAnimationInstance()->GetResource()->GetName().GetText(), "open");
    ASSERT_NE(Find<CountdownTimer>("DoorTimer"), nullptr);
    EXPECT_TRUE(Find<CountdownTimer>("DoorTimer")->IsRunning());
    EXPECT_FALSE(Find<CountdownTimer>("GateTimer")->IsRunning());

    // Frozen: neither the stick nor the use button reach him while the scene plays.
    const Vector3 start = mPlayer->GetPosition();
    RunFor(Forward(), 1.5f);
    RunFor(Press({PadKeys::kCross}), 0.2f);
    RunFor(Forward(), 1.5f);
    EXPECT_TRUE(cutScenes->IsPlaying());
    EXPECT_TRUE(Frozen());
    EXPECT_NEAR((mPlayer->GetPosition() - start).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(lever->GetToggleState(), ToggleObject::kRest);

    // The scene ends at 4 s: the camera it owned and the scene itself leave the level, the player is free, and
    // "OnFinish" has started the gate's timer.
    RunFor(Idle(), 1.0f);
    EXPECT_FALSE(cutScenes->IsPlaying());
    EXPECT_FALSE(Frozen());
    EXPECT_EQ(Find<CutSceneCamera>("DoorCamera"), nullptr);
    EXPECT_EQ(Find<CutScene>("Cutscene.DoorOpen"), nullptr);
    EXPECT_TRUE(Find<CountdownTimer>("GateTimer")->IsRunning());
    const std::string afterScene = Result();
    EXPECT_NE(afterScene.find("M:CutScene:Play;"), std::string::npos) << afterScene;
    EXPECT_LT(afterScene.find("M:CutScene:Play;"), afterScene.find("M:Timer:DoorTimer;")) << afterScene;
    EXPECT_LT(afterScene.find("M:Timer:DoorTimer;"), afterScene.find("M:CutScene:Over;")) << afterScene;
    EXPECT_NE(afterScene.find("M:Timer:GateTimer;"), std::string::npos) << afterScene;

    // Free again: he walks up to the switch (its plate's reach starts 2 m ahead of him), into the box before it.
    for (int frame = 0; frame < 200 && mPlayer->GetPosition().x < -1.4f; ++frame)
    {
        Run(Forward(), 1);
    }
    ASSERT_GT(mPlayer->GetPosition().x, -1.4f);
    RunFor(Idle(), 0.5f);
    EXPECT_EQ(lever->GetToggleState(), ToggleObject::kRest);
    Run(Press({PadKeys::kCross}), 1);
    RunFor(Idle(), 0.2f);
    EXPECT_EQ(lever->GetToggleState(), ToggleObject::kUp);
    ASSERT_NE(lever->GetAnimationInstance(), nullptr);
    EXPECT_STREQ(lever->GetAnimationInstance()->GetResource()->GetName().GetText(), "up");
    const std::string afterPress = Result();
    EXPECT_NE(afterPress.find("M:Trigger_Up:WallSwitch;"), std::string::npos) << afterPress;

    // The gate slides 2 m east over 2 s and stays there.
    RunFor(Idle(), 2.5f);
    EXPECT_NEAR(gate->GetPosition().x, gateStart.x + 2.0f, 1e-3f);
    EXPECT_NEAR(gate->GetPosition().y, gateStart.y, 1e-3f);

    // A second press throws the lever back down.
    Run(Press({PadKeys::kCross}), 1);
    RunFor(Idle(), 0.2f);
    EXPECT_EQ(lever->GetToggleState(), ToggleObject::kDown);
}

} // namespace
