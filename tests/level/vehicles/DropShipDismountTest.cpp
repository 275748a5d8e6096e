// The sample disc's drop ship sends its soldiers into real dismount areas: its "Activate" and "Deactivate" events
// switch the area through its "SetActive" script method, and each "Dismount" event has the last soldier in line use
// the area, which gives it the area's dismount action.

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/vehicles/DropShip.h"
#include "host/adapters/HostFolderDevice.h"
#include "level/use/DismountAction.h"
#include "level/use/DismountAreaInstance.h"
#include "level/use/DismountAreaResource.h"
#include "tests/level/vehicles/LevelVehicleWorld.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class DropShipDismountTest : public LevelVehicleWorld
{
protected:
    DropShipDismountTest()
    {
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    }
    ~DropShipDismountTest() override
    {
        StopSoldiers();
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        ModelSetBinding::ClearBoneValueCache();
    }

    // The disc's "DropShip", made as a level's reference brings it in, initialised and posed at rest.
    DropShip* MakeShip()
    {
        EXPECT_TRUE(LoadBinaryFile(PathString("entity/vehicles"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
        for (CoreObject* object : mLoaded)
        {
            MsgInit loadedInit(nullptr, mDatabase);
            object->SendMessage(loadedInit);
        }
        auto* resource = RttiCast<VehicleBaseResource>(
            mDatabase->FindObject(&VehicleBaseResource::StaticClassDescriptor, String("DropShip"), String(), true));
        if (resource == nullptr)
        {
            ADD_FAILURE() << "the disc has no drop ship";
            return nullptr;
        }
        return RttiCast<DropShip>(MakeVehicle(resource, "DropShip"));
    }

    RenderHooksGuard mHooks;
    MountTableGuard mMounts;
    PathString mSavedRoot;
    Array<CoreObject*> mLoaded;
};

TEST_F(DropShipDismountTest, TheDiscDropShipOpensItsAreaSendsItsSoldiersInAndClosesIt)
{
    DropShip* ship = MakeShip();
    ASSERT_NE(ship, nullptr);
    ASSERT_TRUE(ship->DeclareMountPointByName(String("Left"), String("door_left")));
    DismountAreaInstance* area = MakeArea("LeftDoor");
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->GetAreaState(), DismountAreaInstance::kInactive);
    ASSERT_TRUE(ship->AttachToMountPointByName(area, String("Left"), true));
    HumanoidActor* first = MakeSoldier("First");
    HumanoidActor* second = MakeSoldier("Second");
    ASSERT_TRUE(ship->LineUpSoldier(first, "Left"));
    ASSERT_TRUE(ship->LineUpSoldier(second, "Left"));
    ship->DeploySoldiers();

    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Activate 1")), 1);
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kOpen) << "an area without a model opens at once";
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Dismount 1")), 1);
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Dismount 1")), 1);
    // The last in line went first; each holds the area's action, and the area knows both.
    for (HumanoidActor* soldier : {second, first})
    {
        EXPECT_NE(dynamic_cast<DismountAction*>(soldier->GetAction()), nullptr) << soldier->GetName().GetText();
        EXPECT_FALSE(soldier->IsImmortal());
    }
    ASSERT_EQ(area->GetUsers().GetCount(), 2);
    EXPECT_EQ(area->GetUsers()[0], dynamic_cast<DismountAction*>(second->GetAction()));
    EXPECT_EQ(area->GetUsers()[1], dynamic_cast<DismountAction*>(first->GetAction()));
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Dismount 1")), 0) << "nobody left in line";
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Deactivate 1")), 1);
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kInactive);
    first->SetAction(nullptr);
    second->SetAction(nullptr);
}

TEST_F(DropShipDismountTest, TheDiscDropShipDeploysTwoSoldiersAtItsDoors)
{
    DropShip* ship = MakeShip();
    ASSERT_NE(ship, nullptr);
    EXPECT_STREQ(ship->GetClassDescriptor()->GetName().GetText(), "DropShip");
    EXPECT_EQ(ship->GetCollisionRadius(), 0.0f);
    // The skeleton's two attachment points, as the level would declare them.
    ASSERT_TRUE(ship->DeclareMountPointByName(String("Left"), String("door_left")));
    ASSERT_TRUE(ship->DeclareMountPointByName(String("Right"), String("Door_Right")));
    EXPECT_FALSE(ship->DeclareMountPointByName(String("Roof"), String("Roof")));
    DismountAreaInstance* left = MakeArea("LeftArea");
    DismountAreaInstance* right = MakeArea("RightArea");
    ASSERT_TRUE(ship->AttachToMountPointByName(left, String("left"), true));
    ASSERT_TRUE(ship->AttachToMountPointByName(right, String("Right"), true));
    Quaternion quarter;
    quarter.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.5707964f);
    ship->Teleport(Vector3(10.0f, 0.0f, 0.0f), quarter, true);
    ship->UpdateAttachedObjects();
    // 2 m to either side on the ground; turned a quarter, the ship's left lies along -y.
    EXPECT_NEAR((left->GetPosition() - Vector3(10.0f, -2.0f, 0.0f)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((right->GetPosition() - Vector3(10.0f, 2.0f, 0.0f)).Length(), 0.0f, 1e-4f);

    HumanoidActor* first = MakeSoldier("First");
    HumanoidActor* second = MakeSoldier("Second");
    ASSERT_TRUE(ship->LineUpSoldier(first, "Left"));
    ASSERT_TRUE(ship->LineUpSoldier(second, "Right"));
    ship->DeploySoldiers();
    // What its state machine would do: see the requests, open each door, send its soldier, close it.
    EXPECT_TRUE(ship->TestCondition(nullptr, String(), VehicleBase::kConditionDeploy));
    for (const char* event : {"Activate 1", "Dismount 1", "Deactivate 1", "Activate 2", "Dismount 2", "Deactivate 2"})
    {
        SCOPED_TRACE(event);
        EXPECT_EQ(ship->OnAnimationEvent(nullptr, String(event)), 1);
    }
    EXPECT_EQ(UsersOf(*left), (std::vector<Entity*>{first}));
    EXPECT_EQ(UsersOf(*right), (std::vector<Entity*>{second}));
    for (HumanoidActor* soldier : {first, second})
    {
        EXPECT_FALSE(soldier->IsImmortal());
    }
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Dismount 1")), 0);
}

} // namespace
