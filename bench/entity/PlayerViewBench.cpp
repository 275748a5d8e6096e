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
// The weapons in hand: the same player carries hand grenades and a rifle firing at rate 10 from a clip of 30. A
// scripted pad of four seconds holds the fire button for two, presses reload (the clip comes back after the reload's
// time, the hands having no animation), then raises, cooks and throws a grenade through the hands' "Start",
// "Release" and "System Switch" events and returns to the rifle. The view's post-update, the two phases and the fire
// modes' own steps are timed on their own and beside the whole frame (pad and view update, whose grenade sequence runs
// in it) in the same run. Target under 0.1 ms a frame on one thread.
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
#include "entity/EntityLibrary.h"
#include "entity/actor/Actor.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/control/ControlState.h"
#include "entity/control/JoystickControllerPlayerImp.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/FirstPersonHandsRenderer.h"
#include "tests/support/RecordingServices.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace bench_hands
{

// A fire mode as the player's weapons use it: a clip and a spare pool, a shot timer at its rate while the trigger
// is held and allowed, a reload that refills the clip when it is activated with the finish flag, and the shots a
// grenade's throw queues.
class BenchFireMode : public WeaponFunctionService
{
    DROVMARK_DECLARE_CLASS(BenchFireMode)

public:
    void Configure(int32_t type, int32_t clipSize, float rate)
    {
        mType = type;
        mClipSize = clipSize;
        mInterval = 1.0f / rate;
        mClip = clipSize;
        mSpare = clipSize * 4;
    }
    int32_t GetType() override { return mType; }
    int32_t GetClipSize() override { return mClipSize; }
    bool SharesPrimaryAmmo() override { return false; }
    int32_t GetSpareCapacity() override { return mClipSize * 8; }
    SoundResource* GetGrabSound() override { return nullptr; }
    SoundResource* GetStowSound() override { return nullptr; }
    SoundResource* GetCockGunSound() override { return nullptr; }
    bool IsPrimary() override { return true; }
    bool RequiresArming() override { return false; }
    int32_t GetClipCount() override { return mClip; }
    void SetClipCount(int32_t rounds) override { mClip = rounds; }
    int32_t GetSpareAmmo() override { return mSpare; }
    int32_t AddAmmo(int32_t rounds) override
    {
        mClip += rounds;
        return rounds;
    }
    int32_t AddSpareAmmo(int32_t rounds) override
    {
        mSpare += rounds;
        return rounds;
    }
    bool IsReloading() override { return mReloading; }
    bool IsFiring() override { return mCooldown > 0.0f; }
    bool IsArmed() override { return true; }
    bool IsBlocked() override { return false; }
    Vector3 GetMuzzlePoint() override { return Vector3(); }
    void SetTrigger(bool pressed, bool allowed) override { mFire = pressed && allowed; }
    void StartReload() override { mReloading = true; }
    void QueueShot(uint8_t) override { ++mQueued; }
    int32_t GetShotCount() override { return mShots; }
    void Activate(bool finish) override
    {
        if (finish && mReloading)
        {
            FinishReload();
        }
    }
    void FinishReload() override
    {
        mReloading = false;
        const int32_t moved = std::min(mSpare, mClipSize - mClip);
        mClip += moved;
        mSpare -= moved;
    }
    void StopFiring() override { mFire = false; }
    void Reset() override {}
    void SetOwner(Entity*) override {}
    float GetProjectileFuseTime() override { return 3.0f; }
    void SetThrowFuse(float seconds) override { mThrowFuse = seconds; }

    // The fire mode's own step of the frame: a shot each interval while firing with rounds; a queued throw leaves.
    void Step(float dt)
    {
        mCooldown -= dt;
        if (mFire && !mReloading && mClip > 0 && mCooldown <= 0.0f)
        {
            --mClip;
            ++mShots;
            mCooldown += mInterval;
        }
        if (mCooldown < 0.0f)
        {
            mCooldown = 0.0f;
        }
        if (mQueued > 0 && mClip > 0)
        {
            --mQueued;
            --mClip;
            ++mShots;
        }
    }

    int32_t mType = 0;
    int32_t mClipSize = 1;
    float mInterval = 1.0f;
    int32_t mClip = 0;
    int32_t mSpare = 0;
    bool mReloading = false;
    bool mFire = false;
    float mCooldown = 0.0f;
    int32_t mShots = 0;
    int mQueued = 0;
    float mThrowFuse = -1.0f;
};

// A carried weapon of one fire mode.
class BenchWeapon : public WeaponInstanceService
{
    DROVMARK_DECLARE_CLASS(BenchWeapon)

public:
    void Setup(CoreObject*, Entity*, ObjectDatabase*) override {}
    void SetOwner(Entity*) override {}
    CoreObject* GetResource() override { return nullptr; }
    int32_t GetWeaponType() override { return mMode->GetType(); }
    int GetFireModeCount() override { return 1; }
    WeaponFunctionService* GetFireMode(int) override { return mMode.Get(); }
    const WeaponAnimationRecord* GetAnimationRecord(bool) override { return nullptr; }
    WeaponAimLimits& GetAimLimits() override { return mLimits; }
    float GetReloadTimer(int) override { return mReloadTimer; }
    void SetReloadTimer(int, float seconds) override { mReloadTimer = seconds; }
    void SetVelocity(const Vector3&) override {}
    bool AttachToModel(Skeleton*, ModelSetBinding*) override { return true; }
    void UpdateFrames(const Matrix4x4&, const Vector3&, float, float, float) override {}

    Counted<BenchFireMode> mMode;
    WeaponAimLimits mLimits;
    float mReloadTimer = -1.0f;
};

DROVMARK_DEFINE_CLASS(BenchFireMode, WeaponFunctionService) {}
DROVMARK_DEFINE_CLASS(BenchWeapon, WeaponInstanceService) {}

} // namespace bench_hands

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

    // Hand grenades at index 0 and a rifle at index 1, the rifle held.
    void ArmWeapons()
    {
        mGrenades = new bench_hands::BenchFireMode();
        mGrenades->Configure(13, 1, 1.0f);
        mRifle = new bench_hands::BenchFireMode();
        mRifle->Configure(4, 30, 10.0f);
        for (bench_hands::BenchFireMode* mode : {mGrenades, mRifle})
        {
            Counted<bench_hands::BenchWeapon> weapon(new bench_hands::BenchWeapon());
            weapon->mMode.Reset(mode);
            (void)mActor->InsertWeapon(weapon.Get(), -1);
        }
        mActor->SelectWeapon(1);
        mView->GetControlState().mWeaponIndex = 1;
    }

    // A frame of the four-second script: the pad's update, then fire held for two seconds, a reload press, a grenade
    // raised, started, cooked, released and put away by the hands' events; the view's update; and, timed into
    // weaponsTime, the phases, the post-update and the fire modes' own steps. The actor takes the weapon the view asks
    // for.
    void WeaponsFrame(std::chrono::steady_clock::duration& weaponsTime)
    {
        const int step = mWeaponFrames++ % 120;
        mUpdate.mTime += kDt;
        mUpdate.mDelta = kDt;
        mServices->mPadManager.mPads[0].mNext = 0;
        mPad->SendMessage(mUpdate);
        ControlState& control = mView->GetControlState();
        control.mPrimaryFire.Write(step < 60);
        control.mReload.Write(step == 62);
        control.mGrenadeThrow.Write(step >= 80 && step < 84);
        mView->Update(kDt);
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        mView->UpdatePhase(0, kDt);
        mView->PostUpdate(kDt);
        if (step == 82)
        {
            (void)mView->OnAnimationEvent(nullptr, String("Start"));
        }
        if (step == 100)
        {
            (void)mView->OnAnimationEvent(nullptr, String("Release"));
        }
        if (step == 106)
        {
            (void)mView->OnAnimationEvent(nullptr, String("System Switch"));
        }
        mRifle->Step(kDt);
        mGrenades->Step(kDt);
        mView->UpdatePhase(3, kDt);
        weaponsTime += std::chrono::steady_clock::now() - start;
        mActor->SelectWeapon(control.mWeaponIndex);
        mServices->mTranscript.Clear();
        // Neither the grenades nor the rifle's spare rounds run out.
        if (mGrenades->mClip == 0)
        {
            mGrenades->mClip = 1;
        }
        mRifle->mSpare = mRifle->mClipSize * 4;
    }

    bench_hands::BenchFireMode* mGrenades = nullptr;
    bench_hands::BenchFireMode* mRifle = nullptr;
    int mWeaponFrames = 0;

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

// The weapons in hand: the view's post-update, both phases and the fire modes' steps of a frame, timed alone and
// beside the whole frame (pad and view update with the grenade sequence) of the same run.
void PlayerViewWeaponsFrame(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    PlayerLevel level(true);
    level.ArmWeapons();
    Clock::duration weapons{};
    Clock::duration whole{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        level.WeaponsFrame(weapons);
        whole += Clock::now() - start;
    }
    const double frames = double(state.iterations());
    const double weaponsMicroseconds = std::chrono::duration<double, std::micro>(weapons).count() / frames;
    const double wholeMicroseconds = std::chrono::duration<double, std::micro>(whole).count() / frames;
    state.counters["weapons_us"] = weaponsMicroseconds;
    state.counters["frame_us"] = wholeMicroseconds;
    state.counters["weapons_share"] = wholeMicroseconds > 0.0 ? weaponsMicroseconds / wholeMicroseconds : 0.0;
    state.counters["shots_per_frame"] = frames > 0 ? double(level.mRifle->mShots) / frames : 0.0;
    state.counters["grenades_thrown"] = double(level.mView->GetGrenadesThrown());
    state.SetLabel("one player's firing, reload and cooked grenade beside the whole frame, one thread");
}
BENCHMARK(PlayerViewWeaponsFrame)->Unit(benchmark::kMicrosecond);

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
