/*
 * Drives the game system's caching pass and spawn activation in a running test game, then reads
 * from the objects themselves how often they were asked to cache and with what importance. The
 * test classes override the virtual calls and copy the request's numbers into a record of their
 * own. Most cases place objects, call Pass until one pass is made and compare counts. Counts add
 * up over passes, so an unchanged count means that no new request came. The sky and zoom cases
 * call static functions of GameSystem directly and need no pass.
 */
#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationResource.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "effects/sky/SkyScene.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityManager.h"
#include "entity/view/FirstPerson.h"
#include "game/script/ScriptInterface.h"
#include "lighting/queue/RenderQueue.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "render/material/DrawableRenderState.h"
#include "tests/game/GameTestEntity.h"
#include "tests/game/PlayersTestSupport.h"
#include "weapons/pickups/WeaponPickup.h"

#include <gtest/gtest.h>

#include <vector>

// The caching pass's steps for what a player holds, stands by and looks at, and for what waits to spawn: stand-ins
// that note each request they are handed.
namespace
{
struct Asked
{
    int mCount = 0;
    uint32_t mImportance = 0;
    uint32_t mSpareImportance = 0;
};
} // namespace

class CachingPickup : public WeaponPickupInstance
{
    DROVMARK_DECLARE_CLASS(CachingPickup)

public:
    const Box* GetLocalBounds() override { return &mBounds; }
    // The importance is copied and the pointer dropped, because the request belongs to the caller,
    // which can change it after the call.
    void Precache(StreamingRequest* request) override
    {
        ++mAsked.mCount;
        mAsked.mImportance = request->mImportance;
    }

    // A fixed box gives the pickup an extent without a model: placed at x = -1.5, it spans -1.7 to
    // -1.3.
    Box mBounds = Box(Vector3(-0.2f, -0.2f, 0.0f), Vector3(0.2f, 0.2f, 0.4f));
    Asked mAsked;
};

DROVMARK_DEFINE_CLASS(CachingPickup, WeaponPickupInstance) {}

class CachingView : public FirstPerson
{
    DROVMARK_DECLARE_CLASS(CachingView)

public:
    void Precache(StreamingRequest* request) override
    {
        ++mAsked.mCount;
        mAsked.mImportance = request->mImportance;
        mAsked.mSpareImportance = request->mSpareImportance;
    }

    Asked mAsked;
};

DROVMARK_DEFINE_CLASS(CachingView, FirstPerson) {}

class CachingHumanoid : public GameTestHumanoid
{
    DROVMARK_DECLARE_CLASS(CachingHumanoid)

public:
    void Precache(StreamingRequest* request) override
    {
        ++mAsked.mCount;
        mAsked.mImportance = request->mImportance;
    }
    // Stands in for the streaming state of the animations, so a test decides when a waiting spawn
    // may start.
    bool IsAnimationResident() override { return mResident; }

    Asked mAsked;
    // True by default, so a soldier is activated at the first call unless a test holds it back.
    bool mResident = true;
};

DROVMARK_DEFINE_CLASS(CachingHumanoid, GameTestHumanoid) {}

// A sky drawable that notes the requests it is handed.
class CachingSkyMesh : public CoreObject, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(CachingSkyMesh)

public:
    void Draw(RenderView*) override {}
    // Extends the caller's box instead of overwriting it, so bounds gathered from other drawables
    // are kept.
    void GetBounds(Box& bounds) override
    {
        bounds.Extend(Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)));
    }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mState = state;
        return true;
    }
    void Prefetch(StreamingRequest* request) override
    {
        ++mAsked.mCount;
        mAsked.mImportance = request->mImportance;
    }

    DrawableRenderState mState;
    Asked mAsked;
};

DROVMARK_DEFINE_CLASS(CachingSkyMesh, CoreObject)
{
    // The definition above names only CoreObject as the base, so the second base has to be
    // declared here.
    DROVMARK_BASE(DrawableObject);
}

namespace
{
class CachingStepsTest : public PlayersTestSupport::PlayersTest
{
protected:
    void SetUp() override
    {
        ClassRegistry::RegisterClass(&CachingPickup::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&CachingView::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&CachingHumanoid::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&CachingSkyMesh::StaticClassDescriptor);
        StartGame();
    }

    // Player 0's actor at the spawn point "North" (the origin), viewed from a pad.
    Actor* MakePlayer()
    {
        // The player count, creation function and pad are all set before CreatePlayer uses the
        // slot. The cast gives null if no actor was made, which the tests assert against.
        mGame->SetNrOfPlayers(1);
        mGame->SetPlayerCreationFunction(0, String("MakePlayer"));
        mGame->SetPlayerJoystick(0, 0);
        mGame->CreatePlayer(0, String("North"), false);
        return RttiCast<Actor>(mGame->GetPlayerActor(0));
    }

    // The pickup is placed before it joins the world. The returned pointer outlives the local
    // handle because the world database keeps its own reference, so it is valid while the pickup
    // stays in the world.
    CachingPickup* AddPickup(float x)
    {
        Counted<CachingPickup> pickup(new CachingPickup());
        pickup->Teleport(Vector3(x, 0.0f, 0.0f), Quaternion(), true);
        mApplication->GetWorldDatabase()->AddObject(pickup.Get());
        return pickup.Get();
    }

    bool IsUpdated(Entity* entity) { return mApplication->GetEntityManager()->GetUpdateList().Contains(entity); }

    // Frames of caching until the streaming manager is idle and a pass is made.
    bool Pass()
    {
        MsgUpdate message;
        // CacheResources returns false on frames that make no pass. The limit of 50 turns a
        // streaming manager that never becomes idle into a failed assertion instead of an endless
        // loop.
        for (int frame = 0; frame < 50; ++frame)
        {
            if (mApplication->CacheResources(message))
            {
                return true;
            }
        }
        return false;
    }
};

TEST_F(CachingStepsTest, TheNearestWeaponPickupWithinReachOfAViewedPlayerIsCached)
{
    ASSERT_NE(gGlobalContext.mStreamingManager, nullptr);
    ASSERT_NE(MakePlayer(), nullptr);
    CachingPickup* farther = AddPickup(2.5f);
    // The nearest pickup lies on the negative side, at distance 1.5 against 2.5 and 3.5, so a
    // choice by coordinate instead of distance would show.
    CachingPickup* nearest = AddPickup(-1.5f);
    CachingPickup* beyond = AddPickup(3.5f);
    // The tree is rebuilt once all three pickups are in the world and before the pass looks for
    // them.
    mApplication->GetEntityManager()->RebuildTree();

    ASSERT_TRUE(Pass());
    EXPECT_EQ(nearest->mAsked.mCount, 1);
    EXPECT_EQ(nearest->mAsked.mImportance, 0xF000u) << "asked with a request reset to unconditional";
    EXPECT_EQ(farther->mAsked.mCount, 0);
    EXPECT_EQ(beyond->mAsked.mCount, 0);

    // A player without a first-person view stands by no pickup.
    Counted<Actor> actor(RttiCast<Actor>(mGame->GetPlayerActor(0)));
    // The actor stays and only the view becomes null, so the count remaining at 1 after the next
    // pass is due to the missing view.
    mGame->SetPlayerActor(0, actor.Get(), nullptr);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(nearest->mAsked.mCount, 1);
}

TEST_F(CachingStepsTest, ADrawnPlayersFirstPersonViewSubmitsWithNoSpareImportance)
{
    ASSERT_NE(gGlobalContext.mStreamingManager, nullptr);
    Counted<Actor> actor(MakePlayer());
    ASSERT_NE(actor.Get(), nullptr);
    SendCreateCallback callback(nullptr);
    Counted<CachingView> view(
        RttiCast<CachingView>(ClassRegistry::CreateObject(&CachingView::StaticClassDescriptor, callback)));
    // Puts the noting view in place of the one the player was created with, keeping the same
    // actor.
    mGame->SetPlayerActor(0, actor.Get(), view.Get());

    // Not drawn yet: no camera, no request.
    ASSERT_TRUE(Pass());
    EXPECT_EQ(view->mAsked.mCount, 0);

    // Set by hand, as no frame is drawn in this test; it is the only change between the pass
    // without a request and the pass with one.
    mApplication->GetPlayerView(0)->mHasCamera = true;
    ASSERT_TRUE(Pass());
    EXPECT_EQ(view->mAsked.mCount, 1);
    EXPECT_EQ(view->mAsked.mImportance, 0xF000u);
    // The record starts at 0 as well, so it is the count of 1 above that shows this value came
    // from a request.
    EXPECT_EQ(view->mAsked.mSpareImportance, 0u);
    // Clears the player's slot before the local handles to the actor and view go out of scope.
    mGame->SetPlayerActor(0, nullptr, nullptr);
}

TEST_F(CachingStepsTest, AnEntityWaitingToSpawnIsCachedUntilItIsActivated)
{
    ASSERT_NE(gGlobalContext.mStreamingManager, nullptr);
    Counted<CachingHumanoid> soldier(new CachingHumanoid());
    mApplication->AddSpawnedObject(soldier.Get());
    EXPECT_FALSE(IsUpdated(soldier.Get())) << "not updated while it waits";

    ASSERT_TRUE(Pass());
    EXPECT_EQ(soldier->mAsked.mCount, 1);
    EXPECT_EQ(soldier->mAsked.mImportance, 0xF000u);

    // The soldier's animations count as resident by default, so this one call is enough to
    // activate it.
    mApplication->ActivateSpawnedObjects();
    EXPECT_TRUE(IsUpdated(soldier.Get()));
    ASSERT_TRUE(Pass());
    EXPECT_EQ(soldier->mAsked.mCount, 1) << "an activated entity no longer waits";
}

TEST_F(CachingStepsTest, ASpawnWaitsForItsAnimationsAndThenStartsThemFromTheBeginning)
{
    // A one-bone model whose state machine idles in a state of its own.
    Counted<Skeleton> skeleton(new Skeleton());
    StaticBone bone;
    bone.mName = "root";
    bone.mFlags = 2;
    skeleton->GetBones().Add(bone);
    // The tables are built from the bones, so the bone has to be added first.
    ASSERT_TRUE(skeleton->BuildBoneTables());
    Counted<SkinnedMeshResource> mesh(new RegularSkinnedMeshResource());
    mesh->SetSkeleton(skeleton.Get());
    Counted<AnimationStateManager> machine(new AnimationStateManager());
    machine->Initialise();
    Counted<AnimationState> idle(new AnimationState());
    idle->SetName(String("Idle"));
    machine->AddState(idle.Get());
    machine->SetDefaultState(idle.Get());
    Counted<EntityResource> resource(new EntityResource());
    ModelSet set;
    set.mName = "Spawned";
    set.mModel.Reset(mesh.Get());
    set.mSkeleton.Reset(skeleton.Get());
    set.mAnimationManager.Reset(machine.Get());
    resource->GetModelSets().Add(set);

    Counted<CachingHumanoid> soldier(new CachingHumanoid());
    soldier->SetResource(resource.Get());
    // Setting the resource is what gives the soldier its binding, and with it the state machine
    // whose time is watched below.
    ASSERT_NE(soldier->GetBinding(), nullptr);
    AnimationStateMachine* state = soldier->GetBinding()->GetStateMachine();
    ASSERT_NE(state, nullptr);
    // Held back before it is queued, so no activation can succeed until the loop allows it.
    soldier->mResident = false;
    mApplication->AddSpawnedObject(soldier.Get());
    // Any time other than 0 works as a marker: if it is still 5, the state machine was not
    // restarted.
    state->SetTime(5.0f);

    // The first round finds the animations missing: the soldier stays out of the update list and
    // the time stays 5. The second finds them resident: the soldier is updated and the time is
    // back at 0.
    for (bool resident : {false, true})
    {
        SCOPED_TRACE(resident);
        soldier->mResident = resident;
        mApplication->ActivateSpawnedObjects();
        EXPECT_EQ(IsUpdated(soldier.Get()), resident);
        EXPECT_FLOAT_EQ(state->GetTime(), resident ? 0.0f : 5.0f);
    }
    // Activated once: it no longer waits.
    state->SetTime(5.0f);
    // A second activation would set the time to 0 again, so the 5 surviving shows the soldier has
    // left the waiting list.
    mApplication->ActivateSpawnedObjects();
    EXPECT_FLOAT_EQ(state->GetTime(), 5.0f);
    mApplication->GetWorldDatabase()->RemoveObject(soldier.Get());
    idle->SetSwitches(Array<StateSwitch>());
}

TEST_F(CachingStepsTest, TheSkyIsCachedFromTheSkyCameraPlacedForThePlayersCamera)
{
    Counted<SkyScene> scene(new SkyScene());
    SkyScene& sky = *scene;
    sky.Initialize();
    ASSERT_NE(sky.GetDatabase(), nullptr);
    Counted<CachingSkyMesh> cloud(new CachingSkyMesh());
    // The cloud goes into the sky's own database, not the world's, because that is where the sky's
    // drawables are looked up.
    sky.GetDatabase()->AddObject(cloud.Get());

    GameViewCamera camera;
    camera.mTransform.SetTranslation(Vector3(3.0f, 4.0f, 5.0f));
    camera.mFieldOfView = 40.0f;
    StreamingRequest request;
    // Differs from the 0xF000 the other steps ask with, so finding it in the cloud's record shows
    // that the caller's importance is passed on unchanged.
    request.mImportance = 0x8000;
    GameSystem::CacheSky(request, sky, camera);
    EXPECT_EQ(cloud->mAsked.mCount, 1);
    EXPECT_EQ(cloud->mAsked.mImportance, 0x8000u);
    // The sky camera takes over both the position and the field of view of the camera handed in.
    EXPECT_EQ(sky.GetCamera().mTransform.GetTranslation(), Vector3(3.0f, 4.0f, 5.0f));
    EXPECT_FLOAT_EQ(sky.GetCamera().mFieldOfView, 40.0f);
    sky.GetDatabase()->RemoveObject(cloud.Get());
    sky.Clear();
}

// The zoom is tan(37.5) over the tangent of half the field of view, and the scale is its
// reciprocal: for 37.5 degrees 0.33945 / 0.76733 = 0.44239. At 179.99 degrees the zoom is about
// 0.00007, whose reciprocal would be huge, so the scale falls back to 1. A field of view of 0,
// with a tangent of 0, is expected to give 1 too.
TEST(CachingZoomScale, IsTheReciprocalOfTheViewsZoomUnlessItIsTooSmall)
{
    struct Case
    {
        float mFieldOfView;
        float mScale;
    };
    // 75 degrees is no zoom; 37.5 zooms by tan(37.5)/tan(18.75) = 2.27; 179.9 zooms out below 0.01.
    const Case cases[] = {{75.0f, 1.0f}, {37.5f, 0.44239f}, {179.99f, 1.0f}, {0.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFieldOfView);
        // The tolerance covers the expected scale being written with five decimals.
        EXPECT_NEAR(GameSystem::GetCachingZoomScale(c.mFieldOfView), c.mScale, 1e-4f);
    }
}

} // namespace
