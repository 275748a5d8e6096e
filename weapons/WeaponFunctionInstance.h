#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/WeaponFunctionService.h"
#include "weapons/WeaponFunctionResource.h"

#include <cstdint>

class Entity;
class MsgInit;
class MsgUpdate;
class MuzzleFlashInstance;
class ObjectDatabase;
class ParticleSystemInstance;
class SimpleLaserBeam;
struct StreamingRequest;

// The shot kinds, by the fire mode's ammunition type: what one shot launches.
enum class ShotKind : int32_t
{
    kBullets = 0,
    kProjectiles = 1,
    kArtillery = 2,
    kKnife = 3,
    kObject = 4,
    kFlame = 5,
};
ShotKind ShotKindOfAmmoType(int32_t ammoType);

// One fire mode of one holder's weapon: its clip and pool (its own, or the primary fire mode's when it shares them),
// the reload in progress, the frames its shots and cases leave from, the effects it drives, and the timers and
// counters of firing. Made by WeaponFunctionInstance::Create for actors' weapons and random-fire objects; the holder
// feeds the trigger every frame (SetTrigger) and the game system sends MsgUpdate once per step, which fires by rate,
// bursts and queued shots. Every ammunition operation goes through the clip and pool counters. The holder is not
// counted: whoever removes the holder replaces it here first (SetOwner). Main thread only.
class WeaponFunctionInstance : public WeaponFunctionService
{
    DROVMARK_DECLARE_CLASS(WeaponFunctionInstance)

public:
    // The state word's bits.
    static constexpr uint32_t kStateReloading = 0x1;
    static constexpr uint32_t kStateSpreadTracking = 0x2;
    static constexpr uint32_t kStateMuzzleFlashBone = 0x4;
    static constexpr uint32_t kStateCaseEjectBone = 0x8;
    static constexpr uint32_t kStateFiringSmoke = 0x20;

    // Holder stance codes.
    static constexpr int32_t kStanceProne = 1;
    static constexpr int32_t kStanceCrouched = 2;
    static constexpr int32_t kStanceStanding = 4;

    // The trace filter of bullets: every kind, faction and character bit.
    static constexpr uint32_t kBulletEntityMask = 0x7F0F;

    WeaponFunctionInstance();
    ~WeaponFunctionInstance() override;

    // A new fire mode in the level's object database with the resource (counted) and holder, loaded with the
    // initial rounds (at least one for an "Unlimited" fire mode), then initialised. Null without a resource or when
    // the class cannot be made.
    static WeaponFunctionInstance* Create(WeaponFunctionResource* resource, Entity* holder, int32_t initialRounds);

    void OnInit(MsgInit& message);
    void OnUpdate(MsgUpdate& message);

    WeaponFunctionResource* GetResource() const { return mResource.Get(); }
    void SetResource(WeaponFunctionResource* const& resource, int reason = 0);
    Entity* GetHolder() const { return mHolder; }
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    // The resource's streaming for this holder, then each effect's drawable.
    virtual void SubmitStreaming(StreamingRequest* request);

    // Set-up.
    void CreateEffects();
    void SetMuzzleFlashFrame(bool valid, const Matrix4x4& frame);
    void SetCaseEjectEnabled(bool valid);
    void SetCaseEjectFrame(const Matrix4x4& frame) { mCaseEjectFrame = frame; }
    void SetBulletOriginFrame(const Matrix4x4& frame) { mBulletOriginFrame = frame; }
    void SetMuzzleFrame(const Matrix4x4& frame) { mMuzzleFrame = frame; }
    // What every bullet is handed: the entity kinds it can hit and whether it tests the collision world.
    void SetBulletEntityMask(uint32_t mask) { mBulletEntityMask = mask; }
    uint32_t GetBulletEntityMask() const { return mBulletEntityMask; }
    void SetBulletWorldTest(bool test) { mBulletWorldTest = test ? 1 : 0; }
    bool GetBulletWorldTest() const { return mBulletWorldTest != 0; }
    const Matrix4x4& GetCaseEjectFrame() const { return mCaseEjectFrame; }
    const Matrix4x4& GetBulletOriginFrame() const { return mBulletOriginFrame; }
    const Matrix4x4& GetMuzzleFrame() const { return mMuzzleFrame; }
    void SetHolderVelocity(const Vector3& velocity) { mHolderVelocity = velocity; }
    void SetStance(int32_t stance) { mStance = stance; }
    int32_t GetStance() const { return mStance; }
    void SetFuseOverride(float seconds) { mFuseOverride = seconds; }
    float GetFuseOverride() const { return mFuseOverride; }
    // The flame thrower's particles, set by the holder's first-person view.
    void SetFlameInstance(ParticleSystemInstance* instance);

    // Ammunition.
    // Clip first, up to its size, then the pool up to its limit for the holder; the rounds taken.
    int32_t AddAmmo(int32_t rounds) override;
    // A pickup's rounds into the pool (into the clip for the chain gun), "AddAmmo" played when some were taken.
    int32_t AddAmmoToPool(int32_t rounds);
    bool CanTakeAmmo() const;
    // Everything held into the clip, up to its size.
    void Refill();
    // One round by round reload step: moves min(rounds, pool, room in the clip) from the pool to the clip.
    void MoveAmmo(int32_t rounds);
    // Pools this fire mode's rounds into the primary's and uses the primary's clip and pool from then on.
    bool ShareAmmoWith(WeaponFunctionInstance* primary);
    bool SharesAmmo() const { return mClipCounter != &mOwnClip; }
    int32_t GetPool() const { return *mPoolCounter; }
    int32_t GetClip() const { return *mClipCounter; }

    // Reload and use.
    void StartReload() override;
    void FinishReload() override;
    // Makes the fire mode the one in use: an empty clip is refilled, the spread reset, readiness armed; with
    // clearReload the reload ends.
    void Activate(bool clearReload) override;
    void Deactivate();
    void ResetSpread();
    void Reset() override;
    int32_t GetPendingReload() const { return mPendingReload; }

    // Firing (WeaponFunctionFiring.cpp).
    void SetTrigger(bool pressed, bool mayStart) override;
    void StartFiring();
    void StopFiring() override;
    bool IsFiring() override;
    // One shot; whether rounds were used.
    bool Fire(float dt);
    // The frame a shot leaves from: rows right, forward, up, position.
    Matrix4x4 ComputeShotFrame();
    Vector2 ComputeSpreadOffset();
    int32_t FireBullets(const Matrix4x4& frame);
    int32_t FireProjectiles(const Matrix4x4& frame);
    int32_t FireArtillery(const Matrix4x4& frame);
    int32_t FireFlame();
    // 0 a target, 1 none within reach, 2 no line of fire from the sky.
    int32_t FindArtilleryTarget(const Matrix4x4& frame, Vector3& target, Vector3& sky);

    // The service's questions.
    int32_t GetType() override;
    int32_t GetClipSize() override;
    float GetRange() override { return mResource.Get() != nullptr ? mResource->mRange : 0.0f; }
    bool SharesPrimaryAmmo() override;
    int32_t GetSpareCapacity() override;
    SoundResource* GetGrabSound() override;
    SoundResource* GetStowSound() override;
    SoundResource* GetCockGunSound() override;
    bool IsPrimary() override;
    // No fire mode of this resource must be armed first: false.
    bool RequiresArming() override { return false; }
    int32_t GetClipCount() override { return *mClipCounter; }
    void SetClipCount(int32_t rounds) override { *mClipCounter = rounds; }
    int32_t GetSpareAmmo() override { return *mPoolCounter; }
    // The service's name for AddAmmoToPool.
    int32_t AddSpareAmmo(int32_t rounds) override { return AddAmmoToPool(rounds); }
    bool IsReloading() override { return (mState & kStateReloading) != 0; }
    // Ready to fire (armed).
    bool IsArmed() override { return mReady != 0; }
    // Overheated.
    bool IsBlocked() override { return mOverheated != 0; }
    Vector3 GetMuzzlePoint() override { return mMuzzleFrame.GetTranslation(); }
    void QueueShot(uint8_t entry) override { mShotQueue.Add(entry); }
    int32_t GetShotCount() override { return mShotsFired; }
    int32_t GetAmmunitionType() override { return mResource.Get() != nullptr ? mResource->mAmmoType : 0; }
    void SetOwner(Entity* owner) override { mHolder = owner; }
    float GetLastFireTime() override { return mLastFireTime; }
    float GetSoundSignature() override;
    float GetSoundInnerRadius() override;
    float GetSoundOuterRadius() override;
    float GetMovementFactor(int character) override;
    // The first-person view's questions: the resource's zoom and "FireFromCamera", the muzzle flash, and the muzzle
    // placed from the view (the muzzle-flash frame).
    FireModeZoom GetZoom() override;
    bool FiresFromCamera() override { return mResource.Get() != nullptr && mResource->mFireFromCamera; }
    MuzzleFlashInstance* GetMuzzleFlash() override { return mMuzzleFlash.Get(); }
    void SetMuzzleTransform(bool placed, const Matrix4x4& matrix) override { SetMuzzleFlashFrame(placed, matrix); }
    bool GetMuzzleMatrix(Matrix4x4& matrix) override
    {
        matrix = mMuzzleFrame;
        return true;
    }
    void SetMuzzleMatrix(const Matrix4x4& matrix) override { mMuzzleFrame = matrix; }
    // The bullet origin frame is the fire transform vehicles and turrets turn along their aim.
    Matrix4x4 GetFireTransform() override { return mBulletOriginFrame; }
    void SetFireTransform(const Matrix4x4& frame) override { mBulletOriginFrame = frame; }
    // The first-person view's firing and grenades: the resource's "Clip based reload", "Double trouble clip" and
    // "Single shot", no countdown sound (the resource has none), its projectile's "FuseTimer", the throw fuse (the fuse
    // override) and the round-by-round reload step.
    bool ReloadsWholeClip() override { return mResource.Get() == nullptr || mResource->mClipBasedReload; }
    bool AlternatesReloads() override { return mResource.Get() != nullptr && mResource->mDoubleTroubleClip; }
    bool IsSingleShot() override { return mResource.Get() != nullptr && mResource->mSingleShot; }
    float GetProjectileFuseTime() override;
    void SetThrowFuse(float seconds) override { SetFuseOverride(seconds); }
    void InsertRounds(int32_t rounds) override { MoveAmmo(rounds); }
    // The player's HUD and screen effects: the resource's "Large Icon", the state word, and the "Filter" and "Zoom
    // filter" presets.
    CoreObject* GetHudIcon() override;
    uint32_t GetHudStateWord() override { return mState; }
    PostProcessPreset* GetFilterOverlay() override;
    PostProcessPreset* GetZoomOverlay() override;

    // What tests and the HUD read.
    uint32_t GetState() const { return mState; }
    bool IsReady() const { return mReady != 0; }
    float GetHeat() const { return mHeat; }
    bool IsOverheated() const { return mOverheated != 0; }
    int32_t GetBurstRemaining() const { return mBurstRemaining; }
    float GetFireCooldown() const { return mFireCooldown; }
    float GetTriggerTime() const { return mTriggerTime; }
    bool IsTriggerPressed() const { return mTriggerPressed != 0; }
    const Vector2& GetSpread() const { return mSpread; }
    const Vector2& GetLastSpreadOffset() const { return mLastSpreadOffset; }
    int32_t GetShotsSeen() const { return mShotsSeen; }
    ParticleSystemInstance* GetCaseEjectInstance() const { return mCaseEjectInstance.Get(); }
    ParticleSystemInstance* GetFiringSmokeInstance() const { return mFiringSmokeInstance.Get(); }
    ParticleSystemInstance* GetBarrelSmokeInstance() const { return mBarrelSmokeInstance.Get(); }
    // The beam drawn from the muzzle to a locked target; made at MsgInit when the resource names its texture.
    SimpleLaserBeam* GetLockBeam() const { return mLockBeam.Get(); }

private:
    // The holder's entity flag word, 0 without a holder.
    uint32_t GetHolderFlags() const;
    // The pool's limit for the holder, 0 when negative.
    int32_t GetPoolRoom() const;
    // Plays the sound on the holder in the weapon group (3 for a first-person holder, else 4) or another group.
    void PlayOnHolder(SoundResource* sound) const;
    void PlayOnHolderInGroup(SoundResource* sound, int group) const;
    float GetFireInterval() const;
    void ReturnPendingReload();
    void RemoveEffects();
    void SetLockBeamOff();

    Counted<WeaponFunctionResource> mResource;
    Entity* mHolder = nullptr;
    Matrix4x4 mCaseEjectFrame = Matrix4x4::Identity;
    Matrix4x4 mBulletOriginFrame = Matrix4x4::Identity;
    Matrix4x4 mMuzzleFrame = Matrix4x4::Identity;
    Vector3 mHolderVelocity;
    float mFuseOverride = -1.0f;
    uint32_t mState = 0;
    int32_t mStance = kStanceStanding;
    int32_t mPendingReload = -1;
    int32_t* mClipCounter = nullptr;
    int32_t* mPoolCounter = nullptr;
    uint8_t mReady = 0;
    uint32_t mBulletEntityMask = kBulletEntityMask;
    uint8_t mBulletWorldTest = 1;
    int32_t mBurstRemaining = 0;
    float mBurstTimer = 0.0f;
    uint8_t mOverheated = 0;
    float mHeat = 0.0f;
    int32_t mTracerCountdown = 0;
    int32_t mShotsFired = 0;
    int32_t mShotsSeen = 0;
    float mLastFireTime = -1000.0f;
    float mSmokeThreshold = 0.7f;
    uint8_t mFiring = 0;
    uint8_t mTriggerPressed = 0;
    float mTriggerTime = 0.0f;
    float mFireCooldown = 0.0f;
    Array<uint8_t> mShotQueue;
    Vector2 mSpreadRecoveryRate;
    Vector2 mSpread;
    Vector2 mLastSpreadOffset;
    Counted<ParticleSystemInstance> mBarrelSmokeInstance;
    Counted<ParticleSystemInstance> mFlameInstance;
    Counted<ParticleSystemInstance> mCaseEjectInstance;
    Counted<ParticleSystemInstance> mFiringSmokeInstance;
    Counted<MuzzleFlashInstance> mMuzzleFlash;
    Counted<SimpleLaserBeam> mLockBeam;
    int32_t mOwnClip = 0;
    int32_t mOwnPool = 0;
};
