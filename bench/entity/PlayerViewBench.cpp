// One local player's first-person view and its pad controller: each frame the controller reads a scripted pad that
// walks, turns and holds a fire button (its MsgUpdate), then the view runs its frame update (threat interval, stance,
// movement, sprint and stamina) for a plain actor without weapons, until the weapons and the humanoid's soldiers
// join it. One thread; the target for the view's share of a frame is under 50 us.
//
// PlayerViewCameraFrame adds the camera and the hands of the same frame: the view matrix with its kicks and a shake,
// the hands' placement and muzzle, and the hands' draw list (their projection, depth clear and passes, recorded by a
// counting renderer rather than drawn). The target for the camera and hands is under 0.1 ms on one thread; the
// camera_share counter gives their part of the whole frame measured in the same run.
//
// The player's aim and lag: a player whose hands are its own model (one model set whose animation drives the
// heading) turns and pitches each frame; the view's aim of the frame (the aim setters, the hands' lag and idle sway,
// the hands' aim angles) and its two animation phases (root motion gathered and applied to the actor) are timed on
// their own and beside the whole frame of pad and view update, in the same run. Target under 100 us on one thread.
//
// PlayerViewHudFrame adds the HUD step to the camera frame: the HUD state reset and filled, the eight post-process
// layers of the player's state set, and a hit taken every eighth frame (listed, tinted, kicked and shaken). The whole
// frame stays under 0.1 ms on one thread; hud_share gives the HUD step's part of it, measured in the same run.

#include "anim/skeletal/Skeleton.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/WorldNode.h"
#include "effects/post/PostProcessState.h"
#include "entity/Actor.h"
#include "entity/EntityFlags.h"
#include "entity/EntityLibrary.h"
#include "entity/EntityResource.h"
#include "entity/HitInfo.h"
#include "entity/JoystickControllerPlayerImp.h"
#include "entity/ModelSet.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/FirstPersonHandsRenderer.h"
#include "tests/support/RecordingServices.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

constexpr float kDt = 1.0f / 30.0f;

class PlayerLevel
{
public:
    explicit PlayerLevel(bool withHands = false) : mSaved(gGlobalContext)
    {
        RegisterEntity();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mServices = std::make_unique<RecordingServices>();
        mServices->mGameSystem.mProfiles[0] = &mProfile;
        // The pad walks forward and to the right, turns and holds the primary fire button.
        mServices->mPadManager.mPads[0].mReadings = {ScriptedPad::Make(0.5f, -0.8f, -0.6f, 0.2f, {PadKeys::kR1})};

        AddToDatabaseCallback callback(mDatabase);
        mActor = RttiCast<Actor>(ClassRegistry::CreateObject(&Actor::StaticClassDescriptor, callback));
        mActor->SetFlags(kEntityPlayer | kEntityLocalPlayer | kEntityVelnir);
        MsgInit actorInit(nullptr, mDatabase);
        mActor->SendMessage(actorInit);
        if (withHands)
        {
            AddToDatabaseInitCallback resourceCallback(mDatabase);
            auto* body = RttiCast<EntityResource>(
                ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, resourceCallback));
            body->SetName(String("player_body"));
            ModelSet hands;
            hands.mName = "Hands";
            hands.mFlags[1] = true;
            body->GetModelSets().Add(hands);
            mActor->SetResource(body);
        }
        mView = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback));
        mServices->mGameSystem.mPlayers.push_back({mActor, mView});
        mView->SetOwner(mActor);
        MsgInit viewInit(nullptr, mDatabase);
        mView->SendMessage(viewInit);
        mPad = mView->GetControllers().GetTop();
    }

    // The player's camera and hands whose set leaves the pitch to the view, and the hands' counting renderer.
    void AddCameraAndHands()
    {
        mCamera.Reset(new WorldNode());
        mView->SetCamera(mCamera.Get(), 75.0f, 1.3333334f);
        AddToDatabaseInitCallback callback(mDatabase);
        auto* hands =
            RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback));
        hands->SetName(String("hands_1st"));
        ModelSet set;
        set.mName = String("Hands");
        set.mFlags[0] = true;
        (void)hands->AddModelSet(set);
        mView->LoadHandsModel(String("hands_1st"));
        mPreviousHands = FirstPersonHandsRenderer::Install(&mHandsList);
    }

    // The camera and hands of the frame, with a kick every fourth frame and a shake every tenth.
    void CameraFrame()
    {
        if (++mCameraFrames % 4 == 0)
        {
            mView->AddViewKick(Vector3(1.0f, 0.0f, 0.2f), 0.15f);
        }
        if (mCameraFrames % 10 == 0)
        {
            mView->AddShake(1.0f, 0.3f);
        }
        mView->UpdateView(kDt);
        mView->DrawHands(nullptr);
    }
    ~PlayerLevel()
    {
        if (mPreviousHands != nullptr)
        {
            FirstPersonHandsRenderer::Install(mPreviousHands);
        }
        delete mDatabase;
        mServices.reset();
        gGlobalContext.Assign(mSaved);
        ClassRegistry::Destroy();
    }

    void Frame()
    {
        mUpdate.mTime += kDt;
        mUpdate.mDelta = kDt;
        mServices->mPadManager.mPads[0].mNext = 0;
        mPad->SendMessage(mUpdate);
        mView->Update(kDt);
        mServices->mTranscript.Clear();
    }

    // The view's aim of a frame with a small turn and pitch, then its two animation phases.
    void AimAndLag()
    {
        mView->UpdateAim(kDt, 0.01f, -0.005f);
        mView->UpdatePhase(0, kDt);
        mView->UpdatePhase(3, kDt);
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    std::unique_ptr<RecordingServices> mServices;
    RecordingPlayerProfile mProfile;
    Actor* mActor = nullptr;
    FirstPerson* mView = nullptr;
    ActorControllerImp* mPad = nullptr;
    MsgUpdate mUpdate;
    Counted<WorldNode> mCamera;
    int mCameraFrames = 0;
    // The hands' draw list: counted, not drawn.
    class CountingHands : public FirstPersonHandsRenderer
    {
    public:
        Matrix4x4 GetProjection() override { return mProjection; }
        void SetProjection(const Matrix4x4& projection) override
        {
            mProjection = projection;
            ++mCalls;
        }
        void ClearDepth() override { ++mCalls; }
        void DrawModel(ModelSetBinding&, RenderView*, const DrawRecord&, uint32_t) override { ++mCalls; }
        void DrawMuzzleFlash(MuzzleFlashInstance&, RenderView*, const Matrix4x4&) override { ++mCalls; }

        Matrix4x4 mProjection = Matrix4x4::Identity;
        int64_t mCalls = 0;
    };
    CountingHands mHandsList;
    FirstPersonHandsRenderer* mPreviousHands = nullptr;
};

void PlayerViewFrame(benchmark::State& state)
{
    PlayerLevel level;
    for (auto _ : state)
    {
        level.Frame();
    }
    state.SetLabel("one player's pad controller and view update, one thread");
}
BENCHMARK(PlayerViewFrame)->Unit(benchmark::kMicrosecond);

void PlayerViewCameraFrame(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    PlayerLevel level;
    level.AddCameraAndHands();
    Clock::duration camera{};
    Clock::duration whole{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        level.Frame();
        const Clock::time_point placing = Clock::now();
        level.CameraFrame();
        const Clock::time_point end = Clock::now();
        camera += end - placing;
        whole += end - start;
    }
    const double frames = double(state.iterations());
    state.counters["camera_us"] = frames > 0 ? std::chrono::duration<double, std::micro>(camera).count() / frames : 0.0;
    state.counters["camera_share"] = whole.count() > 0 ? double(camera.count()) / double(whole.count()) : 0.0;
    state.counters["hands_calls"] = frames > 0 ? double(level.mHandsList.mCalls) / frames : 0.0;
    state.SetLabel("one player's view update, camera and hands' draw list, one thread");
}
BENCHMARK(PlayerViewCameraFrame)->Unit(benchmark::kMicrosecond);

// The time of the aim and the lag alone per frame, the whole frame's beside it, and the share of the one in the other.
void PlayerViewAimAndLag(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    PlayerLevel level(true);
    if (level.mView->GetBinding() == nullptr)
    {
        state.SkipWithError("the player has no hands");
        return;
    }
    Clock::duration aim{};
    Clock::duration frame{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        level.Frame();
        const Clock::time_point framed = Clock::now();
        level.AimAndLag();
        const Clock::time_point aimed = Clock::now();
        frame += framed - start;
        aim += aimed - framed;
    }
    const double iterations = double(state.iterations());
    const double aimMicroseconds = std::chrono::duration<double, std::micro>(aim).count() / iterations;
    const double frameMicroseconds = std::chrono::duration<double, std::micro>(frame).count() / iterations;
    state.counters["aim_lag_us"] = aimMicroseconds;
    state.counters["view_frame_us"] = frameMicroseconds;
    state.counters["aim_lag_per_view_frame"] = frameMicroseconds > 0.0 ? aimMicroseconds / frameMicroseconds : 0.0;
    state.SetLabel("the view's aim, lag and two phases beside its pad and frame update, one thread");
}
BENCHMARK(PlayerViewAimAndLag)->Unit(benchmark::kMicrosecond);

// The HUD step of a frame beside the whole frame with the camera and hands.
void PlayerViewHudFrame(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    PlayerLevel level;
    level.AddCameraAndHands();
    PostProcessState effects;
    level.mServices->mGameSystem.mPostProcess[level.mView] = &effects;
    HitInfo hit;
    hit.mAmmoType = 4;
    hit.mKind = 6;
    hit.mAmount = 30.0f;
    const MsgUpdate update;
    int frames = 0;
    Clock::duration hud{};
    Clock::duration whole{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        level.mView->GetHudState()->Reset();
        level.Frame();
        if (++frames % 8 == 0)
        {
            level.mView->OnHit(hit);
        }
        level.CameraFrame();
        const Clock::time_point filling = Clock::now();
        level.mView->UpdateHud(update);
        level.mView->UpdateScreenEffects(&effects);
        const Clock::time_point end = Clock::now();
        hud += end - filling;
        whole += end - start;
    }
    const double iterations = double(state.iterations());
    state.counters["hud_us"] =
        iterations > 0 ? std::chrono::duration<double, std::micro>(hud).count() / iterations : 0.0;
    state.counters["frame_us"] =
        iterations > 0 ? std::chrono::duration<double, std::micro>(whole).count() / iterations : 0.0;
    state.counters["hud_share"] = whole.count() > 0 ? double(hud.count()) / double(whole.count()) : 0.0;
    state.SetLabel("one player's view update, camera, hands, HUD state and post-process layers, one thread");
}
BENCHMARK(PlayerViewHudFrame)->Unit(benchmark::kMicrosecond);

} // namespace
