// A soldier of the sample disc under its body goals: the humanoid resource "Soldier" with its rifle of
// "weapons/weapons", standing in the sample room (its AABB tree as the data build packed it) with the level's physics
// world, driven by the game's humanoid AI body and the aim, look, idle and reload skills made by name. The test posts
// the goals as the actions would (aim at a point behind the soldier, look at a marker, idle, reload) and the actor
// reads the body's control state through its AI controller each frame, as it reads a pad. Every frame's control state
// is pinned in tests/data/ai/soldier_skills.trace; AI_UPDATE_GOLDEN=1 writes it anew (read the diff before keeping it).

#include "ai/AILibrary.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyHumanoidZor.h"
#include "ai/bodies/game/AIManagerZor.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "collision/physics/PhysicsWorld.h"
#include "collision/resources/CollisionResourceAABBTree.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/AIControllerImp.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "host/adapters/HostFolderDevice.h"
#include "tests/ai/AITestAgents.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/RenderHooksGuard.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponModelSetResource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

using AIAngles::kPi;

constexpr float kFrame = 1.0f / 30.0f;
constexpr int32_t kAggressive = 3;
constexpr float kTurnSpeed = 3.0f; // radians per second
constexpr int kReloadFrames = 45;  // the reload animation's length
const char* const kGolden = DROVMARK_TEST_DATA "/ai/soldier_skills.trace";

// A fresh registry and reference tracker for the level's files, torn down again after the test, as the disc's loads
// resolve their links between files by the tracker's file names.
struct FreshRegistry
{
    FreshRegistry()
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    ~FreshRegistry()
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }
};

class SoldierSkillsOnDisc : public testing::Test
{
protected:
    SoldierSkillsOnDisc()
    {
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
        gGlobalContext.mCollisionInterface = &mWorld;
        mDatabase = mLevel.Get();
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mServices.mGameSystem.mEntityManager = mManager;
        SendCreateCallback created(mDatabase);
        mAI.Reset(RttiCast<AIManagerZor>(ClassRegistry::CreateObjectByName(String("AIManagerZor"), created)));
        AIManager::SetCurrent(mAI.Get());
        mAI->GetRandom().SetState(0);
        SetRandomSeed(1);
    }
    ~SoldierSkillsOnDisc() override
    {
        mContainer.ClearSkills();
        mContainer.ClearGoalPool();
        mContainer.SetBody(nullptr);
        if (mBody != nullptr && AIMountedWeaponService::Get() != nullptr)
        {
            AIMountedWeaponService::Get()->BindBodyOwner(mBody.Get(), nullptr);
        }
        mBody.Reset();
        AIManager::SetCurrent(nullptr);
        mAI.Reset();
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        if (mRoom != nullptr)
        {
            mWorld.Remove(mRoom.Get());
        }
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        ModelSetBinding::ClearBoneValueCache();
    }

    // The room, the level's physics world, the soldier's resources and the disc's weapons.
    void LoadLevel()
    {
        File file;
        ASSERT_TRUE(file.Open(PathString("appdir:collision/room.aabb"), FileModeRead));
        Counted<CollisionResourceAABBTree> tree(new CollisionResourceAABBTree());
        ASSERT_TRUE(tree->GetTree().Read(file));
        mRoom.Reset(new CollisionInstance());
        mRoom->SetResource(tree.Get(), kAttributeReasonDefault);
        mRoom->SetLocalTransform(Matrix4x4::Identity);
        mRoom->SetChanged();
        mWorld.Add(mRoom.Get());
        mPhysics.Reset(new PhysicsWorld());
        mDatabase->AddObject(mPhysics.Get());
        for (const char* name : {"chars/soldier/soldier_entity", "chars/soldier/soldier_face", "weapons/weapons"})
        {
            SCOPED_TRACE(name);
            Array<CoreObject*> loaded;
            ASSERT_TRUE(LoadBinaryFile(PathString(name), mDatabase, nullptr, &loaded, nullptr, nullptr));
            for (CoreObject* object : loaded)
            {
                MsgInit init(nullptr, mDatabase);
                object->SendMessage(init);
                mLoaded.Add(object);
            }
        }
        LinkWeaponModelSets(mDatabase);
    }

    // A soldier of the AI at the origin facing +y, holding the rifle with a clip not full.
    void PlaceSoldier()
    {
        auto* resource = RttiCast<HumanoidActorResource>(
            mDatabase->FindObject(&HumanoidActorResource::StaticClassDescriptor, String("Soldier"), String(), true));
        ASSERT_NE(resource, nullptr);
        SendCreateCallback create(mDatabase);
        mSoldier = RttiCast<ThirdPersonHumanoidActor>(
            ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, create));
        ASSERT_NE(mSoldier, nullptr);
        mDatabase->AddObject(mSoldier);
        mSoldier->SetResource(resource);
        (void)mSoldier->SetName(String("Soldier"));
        mSoldier->SetFlags(mSoldier->GetFlags() | kEntityActor | kEntityAI | kEntityUCF);
        mSoldier->SetPlacement(Vector3(0.0f, 0.0f, 0.0f), Quaternion::Identity);
        MsgInit init(nullptr, mDatabase);
        mSoldier->SendMessage(init);
        mManager->RebuildTree();
        ASSERT_TRUE(mSoldier->AddWeapon(String("Rifle"), 90, 0));
        WeaponInstanceService* rifle = mSoldier->GetCurrentWeapon();
        ASSERT_NE(rifle, nullptr);
        mRifle = rifle->FindFireMode(0);
        ASSERT_NE(mRifle, nullptr);
        mRifle->SetClipCount(mRifle->GetClipSize() / 3);
        mController = RttiCast<AIControllerImp>(mSoldier->GetControllers().GetTop());
        if (mController == nullptr)
        {
            mSoldier->GetControllers().Push(&AIControllerImp::StaticClassDescriptor);
            mController = RttiCast<AIControllerImp>(mSoldier->GetControllers().GetTop());
        }
        ASSERT_NE(mController, nullptr);
        MakeBody();
    }

    // The soldier's own AI body, which the humanoid makes by class name and binds with the weapons it carries.
    void MakeBody()
    {
        mBody.Reset(RttiCast<AIBodyHumanoidZor>(mSoldier->GetAIBody()));
        ASSERT_NE(mBody, nullptr);
        ASSERT_NE(mBody->GetWeaponFacet()->GetCurrentWeapon(), nullptr);

        for (AIBodyGoal* goal : std::initializer_list<AIBodyGoal*>{new AIBodyGoalAimAt, new AIBodyGoalLookAt,
                                                                   new AIBodyGoalIdle, new AIBodyGoalWeaponLoad})
        {
            mContainer.AddGoal(goal);
        }
        Array<Counted<AISkillBase>> skills;
        for (const char* name : {"AISkillAimOnSpotZor", "AISkillAimAtZor", "AISkillLookOnSpotZor", "AISkillLookAtZor",
                                 "AISkillLoadWeaponZor", "AISkillIdleZor"})
        {
            ASSERT_NE(AIBodyGoalContainer::CreateSkill(skills, String(name), mBody.Get()), nullptr) << name;
        }
        mContainer.AddSkills(skills);
        mContainer.SetBody(mBody.Get());
        mContainer.SetContext(kAggressive);
    }

    // One frame: the AI's body update, the actor taking the body's state through its controller, then the game's
    // entity passes with the physics sub-steps and the fire modes' update in the frame's order.
    void Frame(const char* phase)
    {
        mTime += kFrame;
        mContainer.Update(AIFrameTime{mTime, kFrame});
        const ControlState& control = mBody->GetControlState();
        mController->TakeBodyState(control);
        Note(phase, control);
        mManager->UpdatePass(kFrame);
        for (float left = kFrame; left >= PhysicsWorld::kSubStep; left -= PhysicsWorld::kSubStep)
        {
            mPhysics->Step(PhysicsWorld::kSubStep);
        }
        mManager->PhaseZeroPass(kFrame);
        mManager->LatePass(kFrame);
        mManager->PostPass(kFrame);
        MsgUpdate update;
        update.mDelta = kFrame;
        (void)mDatabase->SendMessageToClass(update, &WeaponFunctionInstance::StaticClassDescriptor);
        mManager->FinalPhasePass(kFrame);
        StandInForTheAnimations();
        ++mFrames;
    }
    // The sample disc's soldier has no turning animation and its reload animation carries no events, so the test
    // plays their part as the state machine and the animation events would: a turn the actor wants becomes a turn on
    // the spot at kTurnSpeed to the heading asked for, ended by "Done"; a reload the actor signals starts with
    // "Reload Start" and ends kReloadFrames later with "Reload End".
    void StandInForTheAnimations()
    {
        using Bits = ThirdPersonHumanoidActor;
        uint32_t bits = mSoldier->GetMovementBits();
        if (!mTurning && (bits & Bits::kMoveTurnWanted) != 0)
        {
            mTurning = true;
            mTurnTarget = mController->GetConstControlState().mTargetHeading;
            mSoldier->SetMovementBits((bits & ~Bits::kMoveTurnWanted) | Bits::kMoveTurning);
        }
        else if (mTurning)
        {
            const float left = AIAngles::WrapDifference(mTurnTarget - mSoldier->GetYaw());
            const float step = std::fmin(std::fabs(left), kTurnSpeed * kFrame);
            Quaternion facing;
            facing.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), mSoldier->GetYaw() + std::copysign(step, left));
            mSoldier->SetPlacement(mSoldier->GetPosition(), facing);
            if (std::fabs(left) <= kTurnSpeed * kFrame)
            {
                mTurning = false;
                (void)mSoldier->OnAnimationEvent(nullptr, String("Done"));
            }
        }
        if (mReloadFrames >= 0 && ++mReloadFrames == kReloadFrames)
        {
            mReloadFrames = -1;
            (void)mSoldier->OnAnimationEvent(nullptr, String("Reload End"));
        }
        else if (mReloadFrames < 0 && mController->GetConstControlState().mReload.mDown != 0 &&
                 mSoldier->CanReload(0) && !mRifle->IsReloading())
        {
            mReloadFrames = 0;
            (void)mSoldier->OnAnimationEvent(nullptr, String("Reload Start"));
        }
    }
    void Note(const char* phase, const ControlState& c)
    {
        char line[320];
        std::snprintf(line, sizeof line,
                      "%4d %-6s stance %d mode %d aim %+.4f %+.4f abs %d turn %+.4f to %d %.4f reload %d%d %d%d "
                      "blend %.4f gesture %d | yaw %.4f aim %+.4f %+.4f clip %d%s\n",
                      mFrames, phase, c.mWantedStance, c.mPosture, c.mYawInput, c.mPitchInput, c.mAbsoluteAim, c.mTurn,
                      c.mTurnToHeading, c.mTargetHeading, c.mReload.mDown, c.mReload.mWasDown, c.mSecondaryReload.mDown,
                      c.mSecondaryReload.mWasDown, c.mAnimValue, c.mTargetSlot, mSoldier->GetYaw(),
                      mSoldier->GetAimHeading(), mSoldier->GetAimPitch(), mRifle->GetClipCount(),
                      mRifle->IsReloading() ? " reloading" : "");
        mTrace += line;
    }
    // Posts the target goal of the class in the slot at the point.
    template <class Goal>
    Goal* PostTarget(int32_t slot, const Vector3& point)
    {
        Goal* goal = mContainer.FindGoal<Goal>();
        goal->SetTarget(point, Vector3(), 0.1f);
        mContainer.SetGoal<Goal>(slot);
        return goal;
    }
    float BodyHeading() const { return mBody->GetHeading(); }

    FreshRegistry mRegistry;
    RenderHooksGuard mHooks;
    MountTableGuard mMounts;
    AILevelDatabase mLevel;
    RecordingServices mServices;
    PathString mSavedRoot;
    ObjectDatabase* mDatabase = nullptr;
    Array<CoreObject*> mLoaded;
    CollisionWorld mWorld;
    Counted<CollisionInstance> mRoom;
    Counted<PhysicsWorld> mPhysics;
    EntityManager* mManager = nullptr;
    Counted<AIManagerZor> mAI;
    ThirdPersonHumanoidActor* mSoldier = nullptr;
    WeaponFunctionService* mRifle = nullptr;
    AIControllerImp* mController = nullptr;
    Counted<AIBodyHumanoidZor> mBody;
    AIBodyGoalContainer mContainer;
    float mTime = 0.0f;
    int mFrames = 0;
    std::string mTrace;
    bool mTurning = false;
    int mReloadFrames = -1;
    float mTurnTarget = 0.0f;
};

TEST_F(SoldierSkillsOnDisc, ASoldierTurnsAimsLooksIdlesAndReloadsThroughItsRealBodyAndWeapon)
{
    LoadLevel();
    PlaceSoldier();
    ASSERT_NE(mBody, nullptr);
    for (int frame = 0; frame < 10; ++frame)
    {
        Frame("settle");
    }
    const float startHeading = BodyHeading();

    // A point 10 m behind him at chest height: out of the rifle's reach, so he turns on the spot, then aims.
    const Vector3 behind(0.0f, -10.0f, 1.3f);
    AIBodyGoalAimAt* aim = PostTarget<AIBodyGoalAimAt>(2, behind);
    bool turned = false;
    int onTarget = 0;
    for (int frame = 0; frame < 240 && onTarget < 10; ++frame)
    {
        Frame("aim");
        turned = turned || mBody->GetControlState().mTurnToHeading != 0;
        onTarget = aim->IsOnTarget() ? onTarget + 1 : 0;
    }
    EXPECT_TRUE(turned);
    EXPECT_EQ(onTarget, 10) << "never on target";
    EXPECT_GT(std::fabs(AIAngles::WrapDifference(BodyHeading() - startHeading)), kPi / 2.0f);
    mContainer.ClearGoal(2);

    // A marker to his right and a little up.
    AIBodyGoalLookAt* look = PostTarget<AIBodyGoalLookAt>(4, Vector3(6.0f, -6.0f, 2.5f));
    int looking = 0;
    for (int frame = 0; frame < 150 && looking < 10; ++frame)
    {
        Frame("look");
        looking = look->IsLookingAt() ? looking + 1 : 0;
    }
    EXPECT_EQ(looking, 10) << "never looked at the marker";
    mContainer.ClearGoal(4);

    // Idle: standing relaxed, looking around slowly.
    mContainer.SetGoal<AIBodyGoalIdle>(6);
    float swept = 0.0f;
    for (int frame = 0; frame < 90; ++frame)
    {
        Frame("idle");
        const ControlState& control = mBody->GetControlState();
        EXPECT_EQ(control.mWantedStance, ControlState::kStanceStanding);
        EXPECT_EQ(control.mPosture, ControlState::kPostureIdle);
        EXPECT_LE(std::fabs(control.mYawInput), 0.25f);
        swept += std::fabs(control.mYawInput) + std::fabs(control.mPitchInput);
    }
    EXPECT_GT(swept, 0.0f);
    mContainer.ClearGoal(6);

    // Reload: the button goes down once, the rifle reloads and the clip ends full.
    AIBodyGoal* reload = mContainer.FindGoal<AIBodyGoalWeaponLoad>();
    mContainer.SetGoal<AIBodyGoalWeaponLoad>(1);
    bool pressed = false;
    bool reloading = false;
    for (int frame = 0; frame < 240 && !reload->IsDone(); ++frame)
    {
        Frame("reload");
        pressed = pressed || mBody->GetControlState().mReload.IsPressed();
        reloading = reloading || mRifle->IsReloading();
    }
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(reloading);
    EXPECT_EQ(mRifle->GetClipCount(), mRifle->GetClipSize());
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame("after");
    }

    if (std::getenv("AI_UPDATE_GOLDEN") != nullptr)
    {
        std::ofstream(kGolden) << mTrace;
        GTEST_SKIP() << "wrote " << kGolden;
    }
    std::ifstream in(kGolden);
    ASSERT_TRUE(in.good()) << "no golden trace; run with AI_UPDATE_GOLDEN=1";
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(mTrace, golden.str());
}

} // namespace
