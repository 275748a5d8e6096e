// The sample disc's drop ship sends its soldiers into real dismount areas: its "Activate" and "Deactivate" events
// switch the area through its "SetActive" script method, and each "Dismount" event has the last soldier in line use
// the area, which gives it the area's dismount action.

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/vehicles/DropShip.h"
#include "host/adapters/HostFolderDevice.h"
#include "level/use/DismountAction.h"
#include "level/use/DismountAreaInstance.h"
#include "level/use/DismountAreaResource.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

namespace
{

// MakeShip builds the ship from the disc's data, while MakeSoldier builds soldiers from bare
// resources. MakeShip needs the mounts and the cache root that the constructor sets up, and its
// result has to be checked before use, because a missing or mismatching resource gives null
// instead of ending the test.
class DropShipDismountTest : public LevelObjectFixture
{
protected:
    DropShipDismountTest()
    {
        // The folder device comes first because the archive after it is named by a path on
        // "cdrom0:". With the order turned round, that path would name a device not mounted yet.
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        // The locator is global and outlives the test, so its old root is read before it is
        // overwritten and the destructor puts it back.
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    }
    ~DropShipDismountTest() override
    {
        // The objects leave the database before the list filled by the load is released, and the
        // cache root changes back after both, so the teardown of the objects still runs with the
        // root they were loaded under.
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        ModelSetBinding::ClearBoneValueCache();
    }

    // The disc's "DropShip", made as a level's reference brings it in, initialised and posed at rest.
    DropShip* MakeShip()
    {
        EXPECT_TRUE(LoadBinaryFile(PathString("entity/vehicles"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
        // The loaded objects get their init message before the resource is looked up and asked for
        // an instance, so the ship is made from an initialised resource.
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
        auto* ship = RttiCast<DropShip>(resource->CreateInstance(mDatabase, false));
        if (ship == nullptr)
        {
            return nullptr;
        }
        (void)ship->SetName(String("DropShip"));
        mDatabase->AddObject(ship);
        // No animation plays here, so the main pose is filled by hand: rest rotation, rest
        // translation and unit scale for each bone. The state is marked evaluated and the matrices
        // are computed before Init, so the ship starts with valid bone places, "door_left" among
        // them. Without a skeleton the loop does nothing.
        Pose& pose = ship->GetBinding()->GetMainPose();
        Skeleton* skeleton = pose.GetSkeleton();
        for (int i = 0; skeleton != nullptr && i < skeleton->GetBoneCount(); ++i)
        {
            const StaticBone& bone = skeleton->GetBones()[i];
            Pose::SetBoneTransform(*skeleton, pose.GetChannels(), i, bone.mRestRotation, Vector3(1.0f, 1.0f, 1.0f),
                                   bone.mRestTranslation);
        }
        pose.SetState(Pose::kStateEvaluated);
        pose.ComputeBoneMatrices(false);
        Init(ship);
        return ship;
    }
    HumanoidActor* MakeSoldier(const char* name)
    {
        auto* resource = Make<EntityResource>("SoldierResource");
        ModelSet own;
        // The set has a name but neither model nor animations, which is enough for a binding with
        // a resource.
        own.mName = String("Soldier");
        EXPECT_TRUE(resource->AddModelSet(own));
        auto* soldier = Make<ThirdPersonHumanoidActor>(name);
        soldier->SetCanUse(DismountAreaInstance::kUsableAsDismount);
        soldier->SetBinding(std::make_unique<ModelSetBinding>(soldier));
        soldier->GetBinding()->SetResource(resource);
        return soldier;
    }

    // The guards stand first among the members, so they are built before the constructor's body
    // mounts anything and are destroyed after the destructor's body has finished.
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
    auto* resource = Make<DismountAreaResource>("DropShipDoor");
    // Starting closed makes the effect of "Activate 1" visible: the area goes from inactive to
    // open and, at the end, back.
    resource->mActiveByDefault = false;
    auto* area = RttiCast<DismountAreaInstance>(resource->CreateInstance(mDatabase, true));
    ASSERT_NE(area, nullptr);
    (void)area->SetName(String("LeftDoor"));
    Init(area);
    ASSERT_EQ(area->GetAreaState(), DismountAreaInstance::kInactive);
    ASSERT_TRUE(ship->AttachToMountPointByName(area, String("Left"), true));
    HumanoidActor* first = MakeSoldier("First");
    HumanoidActor* second = MakeSoldier("Second");
    // The order matters for the checks below: the line is served from its end, so "Second" is
    // expected as the area's first user and "First" as its second.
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
    // The count is asserted before the list is indexed, so a missing user ends the test instead of
    // reading past the end.
    ASSERT_EQ(area->GetUsers().GetCount(), 2);
    EXPECT_EQ(area->GetUsers()[0], dynamic_cast<DismountAction*>(second->GetAction()));
    EXPECT_EQ(area->GetUsers()[1], dynamic_cast<DismountAction*>(first->GetAction()));
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Dismount 1")), 0) << "nobody left in line";
    EXPECT_EQ(ship->OnAnimationEvent(nullptr, String("Deactivate 1")), 1);
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kInactive);
    // The actions are dropped while the area they came from still exists, ahead of the fixture's
    // teardown.
    first->SetAction(nullptr);
    second->SetAction(nullptr);
}

} // namespace
