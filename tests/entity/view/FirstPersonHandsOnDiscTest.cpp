// The sample disc's first-person hands as a player's view finds them: the player's soldier "Soldier_3rd" binds the
// hands "Soldier_1st" from the disc's archive, with their eye bone, muzzle bone, state machine and heat-vision pass;
// and a frame of the sample room drawn headless with the hands over it, as the game draws a player's view.

#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "base/files/AliasDevice.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "base/math/Random.h"
#include "base/system/ScratchpadStack.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/Resource.h"
#include "core/world/RendererFrameCounter.h"
#include "core/world/WorldNode.h"
#include "entity/actor/Actor.h"
#include "entity/animated/AnimatedEntity.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/view/FirstPerson.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsOutput.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "render/RenderPass.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/Material.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/GoldenPicture.h"
#include "tests/support/RenderHooksGuard.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/sceneview/SceneProgram.h"
#include "tools/sceneview/SceneRunner.h"
#include "weapons/WeaponModelSetResource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 224;
constexpr uint32_t kClearColour = 0xFF101418;
constexpr float kFrame = 1.0f / 60.0f;
// Where the player stands in the sample room's first room, looking down its length (+y) at heading 0.
const Vector3 kPlayerPosition(0.0f, 1.0f, 0.0f);

// Where the player's actor keeps its drawable: the view draws the hands in the actor's light, and the actor's body is
// not drawn from inside its own eye.
class UnseenVisibility : public VisibilitySystem
{
public:
    void Draw(RenderView&, RenderQueue&) override {}
    void Add(DrawableObject*) override {}
    void Remove(DrawableObject*) override {}
    void Update(DrawableObject*) override {}
    void QueryVolume(const ConvexVolume&, Array<DrawableObject*>&) override {}
    void QuerySphere(const Sphere&, Array<DrawableObject*>&) override {}
    void QueryBox(const Box&, Array<DrawableObject*>&) override {}
    void QueryBoxCallback(const Box&, Callback, void*) override {}
};

// The disc in the drive and its archive as "appdir:", the scene's folder of it as "scene:", the game's classes
// registered (the scene's with them), the renderer in virtual time; all put back afterwards.
class FirstPersonHandsOnDisc : public testing::Test
{
protected:
    FirstPersonHandsOnDisc() : mSavedContext(gGlobalContext), mSavedRoot(ResourceLocator::GetGlobal().GetCacheRoot())
    {
        mSavedFrameCounter = gRendererFrameCounter;
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        SceneRunner::RegisterClasses();
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        EXPECT_TRUE(FileSystem::Mount("scene:", new AliasDevice("appdir:scene/", "scene:", false), false));
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
        mDatabase->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
        gGlobalContext.mDatabase = mDatabase;
    }
    ~FirstPersonHandsOnDisc() override
    {
        if (HwRenderer::Get()->IsInitialised())
        {
            HwRenderer::Get()->Shutdown();
        }
        mView = nullptr;
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        delete mDatabase;
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        gGlobalContext.Assign(mSavedContext);
        ModelSetBinding::ClearBoneValueCache();
        SetRandomSeed(0);
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ScratchpadStack::Reset();
        gRendererFrameCounter = mSavedFrameCounter;
    }

    // The hands' entity file (the hands, their heat pass and the player's soldier), initialised as a level's start
    // initialises what it loaded.
    bool LoadHands()
    {
        if (!LoadBinaryFile(PathString("chars/hands/hands_entity"), mDatabase, nullptr, &mLoaded, nullptr, nullptr))
        {
            return false;
        }
        for (CoreObject* object : mLoaded)
        {
            MsgInit init(nullptr, mDatabase);
            object->SendMessage(init);
        }
        return true;
    }

    template <class T>
    T* Find(const char* name)
    {
        return RttiCast<T>(mDatabase->FindObject(&T::StaticClassDescriptor, String(name), String(), true));
    }

    // The player: the soldier at its place, and its view bound to it as the game's CreatePlayer binds it.
    void MakePlayer(HumanoidActorResource* resource)
    {
        AddToDatabaseCallback callback(mDatabase);
        mActor = RttiCast<HumanoidActor>(
            ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, callback));
        ASSERT_NE(mActor, nullptr);
        mActor->SetFlags(kEntityPlayer | kEntityLocalPlayer);
        VisibilitySystem* saved = gGlobalContext.mVisibilitySystem;
        gGlobalContext.mVisibilitySystem = &mVisibility;
        (void)mActor->SetDrawable(true, DrawableRenderState::GetDefault());
        gGlobalContext.mVisibilitySystem = saved;
        mActor->SetResource(resource);
        (void)mActor->SetName(String("Private"));
        mActor->SetPlacement(kPlayerPosition, Quaternion::Identity);
        MsgInit actorInit(nullptr, mDatabase);
        mActor->SendMessage(actorInit);
        mView = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback));
        ASSERT_NE(mView, nullptr);
        mView->SetOwner(mActor);
        MsgInit viewInit(nullptr, mDatabase);
        mView->SendMessage(viewInit);
        mCamera.Reset(new WorldNode());
        mView->SetCamera(mCamera.Get(), 75.0f, 1.3333334f);
    }

    // The hands animated for the time, as the view's phases animate them (a pose every frame), then the view's camera
    // placed.
    void Animate(float seconds)
    {
        ModelSetBinding* hands = mView->GetBinding();
        for (int frame = 0; frame < int(seconds / kFrame + 0.5f); ++frame)
        {
            Vector3 root;
            hands->UpdateAnimation(root, kFrame);
            hands->AdvanceClock(kFrame);
            hands->SetPoseDue(true);
            Quaternion rotation = Quaternion::Identity;
            hands->ApplyPose(root, rotation, String("hands"), kFrame);
            mView->UpdateView(kFrame);
        }
    }

    static void ReadPicture(const RenderTarget& buffer, GsPicture& picture)
    {
        picture.mWidth = buffer.mWidth;
        picture.mHeight = buffer.mHeight;
        picture.mRgba.assign(size_t(buffer.mWidth) * size_t(buffer.mHeight) * 4, 0);
        ASSERT_TRUE(GraphicsPath::Get().GetGs().ReadImageAtBlock(buffer.mGsBlock, buffer.mBufferWidth,
                                                                 buffer.mPixelFormat, 0, 0, buffer.mWidth,
                                                                 buffer.mHeight, picture.mRgba.data()));
        for (size_t i = 3; i < picture.mRgba.size(); i += 4)
        {
            picture.mRgba[i] = 0xFF;
        }
    }

    TimeGuard mTime;
    HostSettingsGuard mSettings;
    MountTableGuard mMounts;
    RenderHooksGuard mHooks;
    SystemReportCapture mReports;
    GlobalContext mSavedContext;
    PathString mSavedRoot;
    uint32_t mSavedFrameCounter;
    ObjectDatabase* mDatabase = new ObjectDatabase();
    Array<CoreObject*> mLoaded;
    HumanoidActor* mActor = nullptr;
    FirstPerson* mView = nullptr;
    Counted<WorldNode> mCamera;
    UnseenVisibility mVisibility;
};

} // namespace

TEST_F(FirstPersonHandsOnDisc, ThePlayersSoldierBindsTheHandsWithTheirEyeMuzzleStatesAndHeatPass)
{
    ASSERT_TRUE(LoadHands());
    auto* soldier = Find<HumanoidActorResource>("Soldier_3rd");
    ASSERT_NE(soldier, nullptr);
    // His own set and his body on a ladder and on a rope, whose names the view's hands follow onto their own
    // "Ladder.Hands" and "Rope.Hands".
    ASSERT_EQ(soldier->GetModelSets().GetCount(), 3);
    EXPECT_NE(soldier->GetModelSets()[0].mModel.Get(), nullptr);
    EXPECT_EQ(soldier->GetModelSets()[1].mName, String("Ladder.Hands"));
    EXPECT_EQ(soldier->GetModelSets()[1].mModel.Get(), soldier->GetModelSets()[0].mModel.Get());
    EXPECT_EQ(soldier->GetModelSets()[2].mName, String("Rope.Hands"));
    EXPECT_EQ(soldier->GetModelSets()[2].mModel.Get(), soldier->GetModelSets()[0].mModel.Get());
    EXPECT_NE(soldier->GetExpressionSet(), nullptr);
    auto* heat = Find<Material>("Soldier_1st_HeatVision");
    ASSERT_NE(heat, nullptr);
    EXPECT_EQ(heat->GetLayerCount(), 1);

    MakePlayer(soldier);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mView->GetHandsResource(), Find<EntityResource>("Soldier_1st"));
    ModelSetBinding* hands = mView->GetBinding();
    ASSERT_NE(hands, nullptr);
    EXPECT_EQ(hands->GetStateMachineName(), "HandsStates");
    const ModelSet& set = hands->GetCurrentSet();
    ASSERT_NE(set.mSkeleton.Get(), nullptr);
    EXPECT_NE(set.mModel.Get(), nullptr);
    EXPECT_TRUE(set.mFlags[0]) << "the view pitches the hands";
    for (const char* bone : {"camera_loc", "Directional_Pointer_Bone", "Arm Right Hand", "Arm Left Hand"})
    {
        EXPECT_GE(hands->FindBone(String(bone)), 0) << bone;
    }

    // At rest the eye stands 1.6 m above the soldier's feet and looks along the heading (+y), up being +z; the muzzle
    // is ahead of the eye and below it.
    Animate(0.5f);
    const Matrix4x4& camera = mView->GetCameraWorldMatrix();
    const Vector3 eye = camera.GetTranslation();
    EXPECT_NEAR(eye.x, kPlayerPosition.x, 1e-3f);
    EXPECT_NEAR(eye.y, kPlayerPosition.y, 1e-3f);
    EXPECT_NEAR(eye.z, kPlayerPosition.z + 1.6f, 1e-3f);
    EXPECT_NEAR(camera.GetRow3(1).y, 1.0f, 1e-3f) << "looks along +y";
    EXPECT_NEAR(camera.GetRow3(2).z, 1.0f, 1e-3f) << "up is +z";
    const Matrix4x4 muzzle = Matrix4x4::Multiply(
        hands->GetBoneMatrix(hands->FindBone(String("Directional_Pointer_Bone"))), mView->GetHandsMatrix());
    EXPECT_GT(muzzle.GetTranslation().y, eye.y + 0.5f);
    EXPECT_LT(muzzle.GetTranslation().z, eye.z);

    for (const std::string& report : SystemReportCapture::Reports())
    {
        ADD_FAILURE() << report;
    }
}

// A climb names the body's sets with its prefix; the view's hands take the body's set, so the player's soldier reaches
// the hands' own "Ladder.Hands" through his, and back to his own set once the prefix is gone.
TEST_F(FirstPersonHandsOnDisc, TheHandsFollowTheSoldierOntoTheLadderSetAndBack)
{
    ASSERT_TRUE(LoadHands());
    MakePlayer(Find<HumanoidActorResource>("Soldier_3rd"));
    ASSERT_FALSE(HasFatalFailure());
    struct PrefixAction : ActorAction
    {
        bool Update(float) override { return true; }
        bool AllowsFiring(int) override { return false; }
        int GetWantedWeaponIndex() override { return 0; }
        void End() override {}
        String GetAnimationSetName() override { return mPrefix; }
        String mPrefix;
    };
    auto action = std::make_unique<PrefixAction>();
    PrefixAction* climb = action.get();
    mActor->SetAction(std::move(action));
    ModelSetBinding* body = mActor->GetBinding();
    ModelSetBinding* hands = mView->GetBinding();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(hands, nullptr);
    const String own = body->GetCurrentSet().mName;
    bool kept = false;
    bool changed = false;
    climb->mPrefix = String("Ladder.");
    // Neither side has "Ladder." with the soldier's set: both take the prefix and "Hands".
    ASSERT_TRUE(mActor->SetModelSet(own, true, kept, changed));
    EXPECT_EQ(body->GetCurrentSet().mName, String("Ladder.Hands"));
    mView->Update(kFrame);
    EXPECT_EQ(hands->GetCurrentSet().mName, String("Ladder.Hands"));
    climb->mPrefix = String();
    ASSERT_TRUE(mActor->SetModelSet(own, true, kept, changed));
    mView->Update(kFrame);
    EXPECT_EQ(hands->GetCurrentSet().mName, own);
    mActor->SetAction(nullptr);
}

// The view's conditions answer the hands' questions through the same actions an animated entity is given, so the
// hands' resource on a plain animated entity shows the machine the view drives.
TEST_F(FirstPersonHandsOnDisc, EachActionTakesTheHandsIntoItsStateAndClearedBackToRest)
{
    ASSERT_TRUE(LoadHands());
    auto* resource = Find<EntityResource>("Soldier_1st");
    ASSERT_NE(resource, nullptr);
    auto* hands = RttiCast<AnimatedEntity>(resource->CreateInstance(mDatabase, true));
    ASSERT_NE(hands, nullptr);
    MsgInit init(nullptr, mDatabase);
    hands->SendMessage(init);
    ASSERT_NE(hands->GetBinding(), nullptr);
    ASSERT_TRUE(hands->GetBinding()->IsAnimating());
    auto stateName = [&]
    {
        const AnimationState* current = hands->GetBinding()->GetStateMachine()->GetCurrentState();
        return current != nullptr ? std::string(current->GetName().GetText()) : std::string();
    };
    auto runInto = [&](const char* state)
    {
        for (int frame = 0; frame < 120; ++frame)
        {
            hands->UpdatePhase(0, kFrame);
            hands->UpdatePhase(3, kFrame);
            if (stateName() == state)
            {
                return true;
            }
        }
        return false;
    };
    // The hands start by drawing their weapon, then rest.
    EXPECT_EQ(stateName(), "Draw");
    EXPECT_TRUE(runInto("Idle"));
    struct Case
    {
        std::vector<const char*> mActions;
        const char* mState;
        const char* mBack;
    };
    const Case cases[] = {
        {{"Move"}, "Walk", "Idle"},
        {{"Move", "Sprint"}, "Sprint", "Idle"},
        {{"Fire"}, "Fire", "Idle"},
        {{"Reload"}, "ReloadStart", "Idle"},
        {{"Reload", "Stop Reload"}, "ReloadStop", "Idle"},
        {{"Grenade"}, "Grenade", "Idle"},
        {{"Close Combat Attack"}, "Melee", "Idle"},
        {{"Grab"}, "Draw", "Idle"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mState);
        for (const char* action : c.mActions)
        {
            hands->AddAnimationAction(action);
        }
        EXPECT_TRUE(runInto(c.mState)) << "in " << stateName();
        for (int k = 0; k < 10; ++k)
        {
            hands->UpdatePhase(0, kFrame);
            hands->UpdatePhase(2, kFrame);
            hands->UpdatePhase(3, kFrame);
        }
        for (const char* action : c.mActions)
        {
            hands->RemoveAnimationAction(action);
        }
        EXPECT_TRUE(runInto(c.mBack)) << "in " << stateName();
    }
}

TEST_F(FirstPersonHandsOnDisc, TheHandsAreDrawnOverTheSampleRoomAfterADepthClear)
{
    ASSERT_TRUE(LoadHands());
    MakePlayer(Find<HumanoidActorResource>("Soldier_3rd"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(mView->GetBinding(), nullptr);
    ASSERT_EQ(HwRenderer::Get()->Init(SceneDisplaySettings(kWidth, kHeight)), 1);
    ResourceLocator::GetGlobal().SetCacheRoot("scene:");
    SceneRunner scene;
    ASSERT_TRUE(scene.Load("scene", mDatabase));
    // The hands draw their weapon (0.4 s), then rest half a second.
    Animate(0.9f);

    // The scene drawn from the view's eye, then the hands as the game draws them after the world.
    const Vector3 eye = mView->GetCameraWorldMatrix().GetTranslation();
    scene.SetCamera(eye, 0.0f, 0.0f);
    scene.Step();
    HwRenderer* renderer = HwRenderer::Get();
    renderer->BeginFrame();
    RenderTarget* drawn = renderer->GetFrameBuffer(0);
    renderer->Clear(1, kClearColour, 1, 1.0f);
    scene.Draw(kWidth, kHeight);
    // The game draws the hands after the world and before anything flat; the scene's captions, drawn last, leave the
    // screen camera set, so the world's camera comes back first.
    RenderPass::SetCamera(kCamera3D);
    ASSERT_NE(mActor->GetDrawable(), nullptr);
    scene.GetLighting().LightDrawable(mActor->GetDrawable());
    mView->DrawHands(const_cast<RenderView*>(&scene.GetView()));
    renderer->EndFrame();
    renderer->StampFrameTime();
    renderer->WaitForFrameShown();
    GsPicture picture;
    ReadPicture(*drawn, picture);
    ExpectGolden("entity/hands_over_room", picture, 2, 0.002);
    scene.Unload();
    for (const std::string& report : SystemReportCapture::Reports())
    {
        ADD_FAILURE() << report;
    }
}

// The disc's rifle in the disc's hands: the view's own reload question takes the hands through the clip reload,
// whose clips' events start the rifle's reload, insert the clip and end the reload with the clip full; the hands also
// carry climbing sets, so a switch gives the player both the ladder and the rope bit.
TEST_F(FirstPersonHandsOnDisc, TheViewsReloadRunsThroughTheHandsEventsAndTheHandsCanClimb)
{
    ASSERT_TRUE(LoadHands());
    ASSERT_TRUE(LoadBinaryFile(PathString("weapons/weapons"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
    for (CoreObject* object : mLoaded)
    {
        MsgInit init(nullptr, mDatabase);
        object->SendMessage(init);
    }
    // As a level's start does: each weapon takes its body's and its hands' model sets.
    LinkWeaponModelSets(mDatabase);
    MakePlayer(Find<HumanoidActorResource>("Soldier_3rd"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(mActor->AddWeapon(String("Rifle"), 30, 0));
    mActor->SelectWeapon(0);
    mView->GetControlState().mWeaponIndex = 0;
    WeaponFunctionService* rifle = mView->GetFireMode(0);
    ASSERT_NE(rifle, nullptr);
    ModelSetBinding* hands = mView->GetBinding();
    Actor::BindWeaponAnimationSets(mView->GetHandsResource(), hands, mActor->GetCurrentWeapon(), false);
    bool keepState = true;
    bool findCameraBone = true;
    ASSERT_TRUE(mView->SetHandsModelSet(String("Rifle"), keepState, findCameraBone));
    EXPECT_EQ(hands->GetStateMachineName(), "HandsStates");
    (void)mView->OnAnimationEvent(nullptr, String("Allow Firing"));
    rifle->SetClipCount(5);
    (void)rifle->AddSpareAmmo(60);
    const int32_t spare = rifle->GetSpareAmmo();
    ASSERT_GT(spare, 25);

    auto stateName = [&]
    {
        const AnimationState* current = hands->GetStateMachine()->GetCurrentState();
        return current != nullptr ? std::string(current->GetName().GetText()) : std::string();
    };
    mView->SetEventFlags(mView->GetEventFlags() | FirstPerson::kEventReloadPrimary);
    std::vector<std::string> states;
    bool inserted = false;
    for (int frame = 0; frame < 120; ++frame)
    {
        mView->UpdatePhase(0, kFrame);
        hands->AdvanceClock(kFrame);
        hands->SetPoseDue(true);
        mView->UpdatePhase(3, kFrame);
        if (states.empty() || states.back() != stateName())
        {
            states.push_back(stateName());
        }
        inserted = inserted || mView->GetReloadStage() == 2;
    }
    // The hands draw the rifle first; the reload asked meanwhile waits for their rest.
    const std::vector<std::string> expected = {"Draw", "Idle", "ReloadClip", "ReloadClipEnd", "Idle"};
    EXPECT_EQ(states, expected);
    EXPECT_TRUE(inserted) << "the clip reload's clip carries \"Insert Clip\"";
    EXPECT_FALSE(rifle->IsReloading());
    EXPECT_EQ(rifle->GetClipCount(), rifle->GetClipSize());
    EXPECT_EQ(rifle->GetClipCount() + rifle->GetSpareAmmo(), 5 + spare);

    mActor->SetCanUse(0);
    ASSERT_TRUE(mView->SetHandsModelSet(String("Ladder.Hands"), keepState, findCameraBone));
    EXPECT_EQ(hands->GetStateMachineName(), "ClimbHandsStates");
    EXPECT_EQ(mActor->GetCanUse() & (8u | 16u), 8u | 16u);
}
