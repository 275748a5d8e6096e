// The sample disc's soldier as a humanoid in the sample room: the humanoid resource "Soldier" with its face, on the
// room's AABB tree as the data build packed it, run through the entity manager's passes and the movers as the game's
// frame runs them. It walks, crouches, is hit by zone and dies on the floor.

#include "base/files/ArchiveDevice.h"
#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "collision/resources/CollisionResourceAABBTree.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityManager.h"
#include "entity/core/HitInfo.h"
#include "entity/core/ObjectMoverManager.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/movers/ActorMover.h"
#include "host/adapters/HostFolderDevice.h"
#include "tests/entity/HumanoidTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Run turns seconds into whole frames of this length: 0.5 s is 15 frames and 0.4 s is 12.
constexpr float kFrame = 1.0f / 30.0f;

// The constructor sets up file access, the resource root and the collision world, and the
// destructor takes its objects down again. Loading is left to LoadRoom and LoadSoldier, whose
// results a test must check before it uses the room or the resource.
class SoldierInRoomTest : public EntityWorld
{
protected:
    SoldierInRoomTest()
    {
        ClassRegistry::RegisterClass(&humanoid_test::TestHumanoid::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&actor_test::ActorTestController::StaticClassDescriptor);
        // The archive mounted next is opened by a path on this device, so the two mounts must stay
        // in this order.
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
        gGlobalContext.mCollisionInterface = &mWorld;
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mMovers =
            static_cast<ObjectMoverManager*>(mDatabase->FindManagerOfClass(&ObjectMoverManager::StaticClassDescriptor));
    }
    ~SoldierInRoomTest() override
    {
        // The objects leave the database first, while the loaded resources and the room still
        // exist. mRoom and mWorld are members and live on until this body is done.
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        if (mRoom != nullptr)
        {
            // Members are destroyed in reverse order, so mRoom gives up its count before mWorld
            // goes. Taking the instance out here keeps the world from outliving an entry it still
            // lists.
            mWorld.Remove(mRoom.Get());
        }
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        ModelSetBinding::ClearBoneValueCache();
    }

    // mRoom is set only after the file has opened and the tree has been read. A false result
    // therefore leaves the world without a room and the destructor with nothing to remove.
    bool LoadRoom()
    {
        File file;
        if (!file.Open(PathString("appdir:collision/room.aabb"), FileModeRead))
        {
            return false;
        }
        Counted<CollisionResourceAABBTree> tree(new CollisionResourceAABBTree());
        if (!tree->GetTree().Read(file))
        {
            return false;
        }
        mRoom.Reset(new CollisionInstance());
        mRoom->SetResource(tree.Get(), kAttributeReasonDefault);
        // With an identity transform the tree's own coordinates are the world's, so the floor at z
        // = 0 is the height stored in the file.
        mRoom->SetLocalTransform(Matrix4x4::Identity);
        mRoom->SetChanged();
        mWorld.Add(mRoom.Get());
        return true;
    }

    // Returns null when either file fails to load or the database has no humanoid resource named
    // "Soldier". The pointer is borrowed: mLoaded keeps what was read, and the destructor releases
    // it.
    HumanoidActorResource* LoadSoldier()
    {
        for (const char* name : {"chars/soldier/soldier_entity", "chars/soldier/soldier_face"})
        {
            if (!LoadBinaryFile(PathString(name), mDatabase, nullptr, &mLoaded, nullptr, nullptr))
            {
                return nullptr;
            }
        }
        // The init messages wait until both files are in, so objects of one file are already
        // present when those of the other are initialised.
        for (CoreObject* object : mLoaded)
        {
            MsgInit init(nullptr, mDatabase);
            object->SendMessage(init);
        }
        return RttiCast<HumanoidActorResource>(
            mDatabase->FindObject(&HumanoidActorResource::StaticClassDescriptor, String("Soldier"), String(), true));
    }

    // The game's entity steps of one frame.
    void Frame()
    {
        // The movers step after the late pass and before the post and view passes, so those later
        // passes work with the positions of this frame and not of the last one.
        mManager->UpdatePass(kFrame);
        mManager->PhaseZeroPass(kFrame);
        mManager->LatePass(kFrame);
        mMovers->Update(kFrame);
        mManager->PostPass(kFrame);
        mManager->ViewPass(kFrame);
        mManager->FinalPhasePass(kFrame);
    }
    void Run(float seconds)
    {
        // The added half rounds to the nearest frame. A quotient such as 14.9999 would otherwise
        // be cut to 14, and the timed checks would run a frame short.
        for (int frame = 0; frame < int(seconds / kFrame + 0.5f); ++frame)
        {
            Frame();
        }
    }

    RenderHooksGuard mHooks;
    MountTableGuard mMounts;
    PathString mSavedRoot;
    Array<CoreObject*> mLoaded;
    CollisionWorld mWorld;
    Counted<CollisionInstance> mRoom;
    EntityManager* mManager = nullptr;
    ObjectMoverManager* mMovers = nullptr;
};

// The steps share one soldier and build on each other, so their order matters: the walk starts
// from the settled position, and the hits take the health from 100 to 60 and then to 0.
TEST_F(SoldierInRoomTest, ASoldierWalksCrouchesIsHitByZoneAndDiesOnTheFloor)
{
    ASSERT_TRUE(LoadRoom());
    HumanoidActorResource* resource = LoadSoldier();
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->GetExpressionSet(), nullptr);

    SendCreateCallback create(mDatabase);
    auto* soldier = RttiCast<HumanoidActor>(
        ClassRegistry::CreateObject(&humanoid_test::TestHumanoid::StaticClassDescriptor, create));
    ASSERT_NE(soldier, nullptr);
    mDatabase->AddObject(soldier);
    soldier->SetResource(resource);
    (void)soldier->SetName(String("Private"));
    soldier->SetPlacement(Vector3(0.0f, -1.5f, 0.0f), Quaternion::Identity);
    MsgInit init(nullptr, mDatabase);
    soldier->SendMessage(init);
    soldier->EnsureMover();
    ASSERT_NE(RttiCast<ActorMover>(soldier->GetMover()), nullptr);
    ActorControllerImp* controller = HumanoidWorld::PutController(*soldier, "ActorTestController");
    ASSERT_NE(controller, nullptr);
    // This is a reference into the controller, so what is written to it between calls to Run is
    // the input the next frames see.
    ControlState& control = controller->GetControlState();

    // The resource's body: heights and damage factors from the text source.
    EXPECT_FLOAT_EQ(soldier->GetStandHeight(), 1.85f);
    EXPECT_FLOAT_EQ(soldier->GetCrouchHeight(), 1.25f);
    EXPECT_FLOAT_EQ(soldier->GetDamageMultiplier(HumanoidActor::kZoneHead), 2.0f);
    EXPECT_FLOAT_EQ(soldier->GetDamageMultiplier(HumanoidActor::kZoneLeftLeg), 0.75f);
    EXPECT_FLOAT_EQ(soldier->GetDamageMultiplier(HumanoidActor::kZoneHelmet), 0.0f);
    // The skeleton's bones carry their zones.
    ModelSetBinding* binding = soldier->GetBinding();
    ASSERT_NE(binding, nullptr);
    const Skeleton* skeleton = binding->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    const Array<uint32_t>& zones = binding->GetCurrentSet().mBoneValues;
    // The values are looked up by bone index below, which needs one value for each bone of the
    // skeleton.
    ASSERT_EQ(zones.GetCount(), skeleton->GetBoneCount());
    EXPECT_EQ(zones[skeleton->FindBone(String("Head_Bone"))], uint32_t(HumanoidActor::kZoneHead));
    EXPECT_EQ(zones[skeleton->FindBone(String("Leg Right Foot"))], uint32_t(HumanoidActor::kZoneRightLeg));

    // It stands on the floor and walks forward on it.
    Run(0.5f);
    // Half a second lets the body settle. This position is then the reference for the walk, for
    // the aim points and for the height at which it falls.
    const Vector3 start = soldier->GetPosition();
    EXPECT_NEAR(start.z, 0.0f, 0.05f);

    // The AI sees the soldier of the disc through its own answers: whole, standing, aimed at by its bones.
    const AIObjectRef ref = soldier->GetAIObjectRef();
    const AIObjectInterface& answers = ref.Answers();
    EXPECT_EQ(answers.GetKind(soldier), 2);
    EXPECT_TRUE(ref.IsAlive());
    EXPECT_FLOAT_EQ(answers.GetHealthFraction(soldier), 1.0f);
    EXPECT_FLOAT_EQ(answers.GetHeight(soldier), soldier->GetHeight());
    EXPECT_EQ(answers.GetPointCount(soldier, 1), soldier->GetTargetPointCount());
    for (int i = 0; i < answers.GetTargetPointCount(soldier); ++i)
    {
        SCOPED_TRACE(i);
        const Vector3 point = answers.GetTargetPoint(soldier, i);
        // The bound is loose: the standing body is 1.85 high, so an aim point further than 2.5
        // from its position cannot belong to it.
        EXPECT_LT((point - start).Length(), 2.5f);
    }
    const Vector3 first = answers.GetPoint(soldier, 0, 0);
    const Vector3 expected =
        soldier->GetTargetPointCount() > 0 ? soldier->GetTargetPointPosition(0) : soldier->GetPosition();
    EXPECT_FLOAT_EQ(first.z, expected.z);
    EXPECT_EQ(std::string(answers.GetName(soldier).GetText()), "Private");
    soldier->AddAnimationAction("Move");
    control.mMoving.Write(true);
    control.mForward = 1.0f;
    Run(2.0f);
    const Vector3 walked = soldier->GetPosition();
    EXPECT_GT((walked - start).Length(), 1.0f);
    EXPECT_NEAR(walked.z, start.z, 0.05f);

    // It stops and crouches: the change takes 0.75 s, and then it is as high as its crouch.
    soldier->RemoveAnimationAction("Move");
    control.mMoving.Write(false);
    control.mForward = 0.0f;
    control.mWantedStance = HumanoidActor::kStanceCrouch;
    // After 15 frames, 0.5 s, the change is still running, so the stance is the old one and only
    // the target has changed. The 12 frames further down bring it to 0.9 s, past the 0.75 s.
    Run(0.5f);
    EXPECT_EQ(soldier->GetStance(), HumanoidActor::kStanceStand);
    EXPECT_EQ(soldier->GetTargetStance(), HumanoidActor::kStanceCrouch);
    Run(0.4f);
    EXPECT_EQ(soldier->GetStance(), HumanoidActor::kStanceCrouch);
    EXPECT_FLOAT_EQ(soldier->GetHeight(), 1.25f);

    // Hit by zone: the weapon's damage times the zone's factor.
    const auto hitFor = [&](float damage, int zone, const Vector3& direction)
    {
        // ReceiveHit gets the amount already scaled and takes it off as it is: 20 on the helmet is
        // 20 * 0 = 0, and 20 on the head is 20 * 2 = 40, which leaves 60.
        HitInfo hit;
        hit.mZone = zone;
        hit.mAmount = damage * soldier->GetDamageMultiplier(zone);
        hit.mDirection = direction;
        soldier->ReceiveHit(hit);
    };
    hitFor(20.0f, HumanoidActor::kZoneHelmet, Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_FLOAT_EQ(soldier->GetHealth(), 100.0f);
    hitFor(20.0f, HumanoidActor::kZoneHead, Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_FLOAT_EQ(soldier->GetHealth(), 60.0f);
    EXPECT_EQ(soldier->GetHitReaction()->GetReaction(), HitReactionController::kReactionHead);
    Run(1.2f);
    // 80 * 0.75 is 60, exactly the health that is left, so a hit that lands on zero must kill.
    hitFor(80.0f, HumanoidActor::kZoneLeftLeg, Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(soldier->GetHealth(), 0.0f);
    ASSERT_FALSE(soldier->IsAlive());

    // It falls where it stood and lies on the floor until its body may go.
    EXPECT_EQ(soldier->GetMover(), nullptr);
    // Comparing with the mask itself demands both bits; a test against zero would pass with one of
    // them.
    EXPECT_EQ(soldier->GetAnimationState() & 0x30u, 0x30u);
    const Vector3 fallen = soldier->GetPosition();
    // The body may not go after 9.5 s but may after 10.5 s, so the limit lies between the two.
    // With no mover left, its height must not drift meanwhile.
    Run(9.5f);
    EXPECT_NEAR(soldier->GetPosition().z, fallen.z, 1e-4f);
    EXPECT_NEAR(fallen.z, start.z, 0.05f);
    EXPECT_FALSE(soldier->IsRemovable());
    Run(1.0f);
    EXPECT_TRUE(soldier->IsRemovable());
}

} // namespace
