#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "entity/actor/Actor.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/support/RecordingActorStatistics.h"

#include <memory>
#include <vector>

// Stand-ins for the weapons the actors carry, registered under the names the weapon list makes and finds them by
// ("ActorWeaponInstance", "WeaponResource"); kept in a namespace of their own so that they never meet the real
// classes of weapons/.
namespace actor_test
{

// What one fire mode of a test weapon is.
struct FireModeSpec
{
    int32_t mType = 1;
    int32_t mClipSize = 10;
    int32_t mSpareCapacity = 40;
    bool mSharesPrimary = false;
    bool mPrimary = true;
    bool mRequiresArming = false;
};

// A weapon resource: a name, its fire modes and, when set, a body and a first-person hands animation record.
class WeaponResource : public CoreObject
{
    DROVMARK_DECLARE_CLASS(WeaponResource)

public:
    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    String mName;
    std::vector<FireModeSpec> mFireModes;
    std::unique_ptr<WeaponAnimationRecord> mBodyRecord;
    std::unique_ptr<WeaponAnimationRecord> mHandsRecord;
};

// A fire mode that keeps its counts, remembers its resets and trigger inputs, and counts its queued shots. It fires
// nothing by itself: a test sets mFiring for a shot in progress.
class TestFireMode : public WeaponFunctionService
{
    DROVMARK_DECLARE_CLASS(TestFireMode)

public:
    int32_t GetType() override { return mSpec.mType; }
    int32_t GetClipSize() override { return mSpec.mClipSize; }
    float GetRange() override { return mRange; }
    float mRange = 150.0f;
    bool SharesPrimaryAmmo() override { return mSpec.mSharesPrimary; }
    int32_t GetSpareCapacity() override { return mSpec.mSpareCapacity; }
    SoundResource* GetGrabSound() override { return mGrabSound; }
    SoundResource* GetStowSound() override { return mStowSound; }
    SoundResource* GetCockGunSound() override { return mCockGunSound; }
    bool IsPrimary() override { return mSpec.mPrimary; }
    bool RequiresArming() override { return mSpec.mRequiresArming; }
    bool IsArmed() override { return mArmed; }
    bool IsBlocked() override { return mBlocked; }
    Vector3 GetMuzzlePoint() override { return mMuzzlePoint; }
    void SetTrigger(bool pressed, bool allowed) override
    {
        mTriggerPressed = pressed;
        mTriggerAllowed = allowed;
        mShotsLeft += pressed && allowed && mClip > 0 ? 1 : 0;
    }
    void StartReload() override { mReloading = true; }
    void QueueShot(uint8_t) override { ++mQueuedShots; }
    int32_t GetClipCount() override { return mClip; }
    void SetClipCount(int32_t rounds) override { mClip = rounds; }
    int32_t GetSpareAmmo() override { return mSpare; }
    int32_t AddAmmo(int32_t rounds) override;
    int32_t AddSpareAmmo(int32_t rounds) override;
    bool IsReloading() override { return mReloading; }
    bool IsFiring() override { return mFiring; }
    int32_t GetShotCount() override { return mShots; }
    int32_t GetAmmunitionType() override { return mAmmunitionType; }
    void Activate(bool finish) override;
    void FinishReload() override;
    void StopFiring() override { mFiring = false; }
    void Reset() override { ++mResets; }
    void SetOwner(Entity* owner) override { mOwner = owner; }
    void SetMuzzleTransform(bool placed, const Matrix4x4& matrix) override
    {
        mMuzzlePlaced = placed;
        mMuzzleTransform = matrix;
    }
    MuzzleFlashInstance* GetMuzzleFlash() override { return mMuzzleFlash; }
    int32_t GetWeaponClass() override { return mWeaponClass; }
    FireModeRecoil GetRecoil() override { return mRecoil; }
    FireModeZoom GetZoom() override { return mZoom; }
    bool FiresFromCamera() override { return mFromCamera; }
    void SetTransform(const Matrix4x4& transform) override
    {
        mTransform = transform;
        ++mTransformsSet;
    }

    FireModeSpec mSpec;
    int32_t mClip = 0;
    int32_t mSpare = 0;
    bool mReloading = false;
    bool mFiring = false;
    int32_t mShots = 0;
    int32_t mAmmunitionType = 0;
    int mResets = 0;
    Entity* mOwner = nullptr;
    bool mArmed = true;
    bool mBlocked = false;
    bool mTriggerPressed = false;
    bool mTriggerAllowed = false;
    // Frames in which the trigger was pressed, allowed and had rounds: each would have let a shot leave.
    int mShotsLeft = 0;
    int mQueuedShots = 0;
    Vector3 mMuzzlePoint;
    SoundResource* mGrabSound = nullptr;
    SoundResource* mStowSound = nullptr;
    SoundResource* mCockGunSound = nullptr;
    // The first-person view's hold on the muzzle.
    bool mMuzzlePlaced = false;
    Matrix4x4 mMuzzleTransform = Matrix4x4::Identity;
    MuzzleFlashInstance* mMuzzleFlash = nullptr;
    // What the first-person view reads, and the transforms it set.
    int32_t mWeaponClass = 0;
    FireModeRecoil mRecoil;
    FireModeZoom mZoom;
    bool mFromCamera = false;
    Matrix4x4 mTransform = Matrix4x4::Identity;
    int mTransformsSet = 0;
    // The fire transform a vehicle's or turret's weapon nodes turn.
    Matrix4x4 GetFireTransform() override { return mFireTransform; }
    void SetFireTransform(const Matrix4x4& transform) override { mFireTransform = transform; }
    Matrix4x4 mFireTransform = Matrix4x4::Identity;
    float GetLastFireTime() override { return mLastFireTime; }
    float mLastFireTime = -1e30f;

    // What the first-person view's firing, reloads and grenades read, and the fuse and rounds it hands over.
    bool ReloadsWholeClip() override { return mWholeClip; }
    bool AlternatesReloads() override { return mAlternatesReloads; }
    bool IsSingleShot() override { return mSingleShot; }
    SoundResource* GetCountdownSound() override { return mCountdownSound; }
    float GetProjectileFuseTime() override { return mFuseTime; }
    void SetThrowFuse(float seconds) override
    {
        mThrowFuse = seconds;
        ++mThrowFusesSet;
    }
    void InsertRounds(int32_t rounds) override { mInsertedRounds += rounds; }
    // Activations asked, with and without the finish flag.
    int mActivations = 0;
    bool mWholeClip = true;
    bool mAlternatesReloads = false;
    bool mSingleShot = false;
    SoundResource* mCountdownSound = nullptr;
    float mFuseTime = 0.0f;
    float mThrowFuse = -1.0f;
    int mThrowFusesSet = 0;
    int32_t mInsertedRounds = 0;
    // What the player's HUD and screen effects read.
    CoreObject* GetHudIcon() override { return mHudIcon; }
    uint32_t GetHudStateWord() override { return mHudStateWord; }
    PostProcessPreset* GetFilterOverlay() override { return mFilterOverlay; }
    PostProcessPreset* GetZoomOverlay() override { return mZoomOverlay; }
    CoreObject* mHudIcon = nullptr;
    uint32_t mHudStateWord = 0;
    PostProcessPreset* mFilterOverlay = nullptr;
    PostProcessPreset* mZoomOverlay = nullptr;
};

// A carried weapon built from a WeaponResource.
class ActorWeaponInstance : public WeaponInstanceService
{
    DROVMARK_DECLARE_CLASS(ActorWeaponInstance)

public:
    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    void Setup(CoreObject* resource, Entity* holder, ObjectDatabase* database) override;
    void SetOwner(Entity* holder) override { mHolder = holder; }
    CoreObject* GetResource() override { return mResource.Get(); }
    int32_t GetWeaponType() override { return mModes.IsEmpty() ? 0 : mModes[0]->GetType(); }
    int GetFireModeCount() override { return mModes.GetCount(); }
    WeaponFunctionService* GetFireMode(int index) override { return mModes[index].Get(); }
    const WeaponAnimationRecord* GetAnimationRecord(bool body) override;
    WeaponAimLimits& GetAimLimits() override { return mAimLimits; }
    float GetReloadTimer(int fireMode) override { return mReloadTimers[fireMode]; }
    void SetReloadTimer(int fireMode, float seconds) override { mReloadTimers[fireMode] = seconds; }
    void SetVelocity(const Vector3& velocity) override { mVelocity = velocity; }
    bool AttachToModel(Skeleton* skeleton, ModelSetBinding* binding) override
    {
        ++mAttachments;
        return skeleton != nullptr && binding != nullptr;
    }
    void UpdateFrames(const Matrix4x4&, const Vector3&, float yaw, float heading, float pitch) override
    {
        mFrameAngles = Vector3(yaw, heading, pitch);
        ++mFrameUpdates;
    }

    int GetFirstMuzzleBone() override { return mMuzzleBone; }
    void SubmitToStreaming(StreamingRequest*, const Matrix4x4&, const Box&, bool firstPerson, bool all) override
    {
        ++mStreamingSubmissions;
        mStreamedForFirstPerson = firstPerson && all;
    }

    TestFireMode* Mode(int index) { return mModes[index].Get(); }

    String mName;
    Counted<WeaponResource> mResource;
    Array<Counted<TestFireMode>> mModes;
    WeaponAimLimits mAimLimits;
    Entity* mHolder = nullptr;
    Array<float> mReloadTimers;
    Vector3 mVelocity;
    int mAttachments = 0;
    int mFrameUpdates = 0;
    Vector3 mFrameAngles;
    int mMuzzleBone = -1;
    int mStreamingSubmissions = 0;
    bool mStreamedForFirstPerson = false;
};

// A controller that counts the hits and deaths it is told of and the resets of its control state.
class ActorTestController : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(ActorTestController)

public:
    void OnHit(const HitInfo& hit) override;
    void OnOwnerDied() override
    {
        ++mDeaths;
        ActorControllerImp::OnOwnerDied();
    }

    void ResetControlState() override { ++mControlResets; }

    int mHits = 0;
    float mLastAmount = 0.0f;
    int mDeaths = 0;
    int mControlResets = 0;
};

} // namespace actor_test

// An entity world with the actor's weapon stand-ins registered and a way to make actors and weapon resources.
class ActorWorld : public EntityWorld
{
protected:
    ActorWorld();

    // A new actor in the current database, named, with its MsgCreate and MsgInit.
    Actor* MakeActor(const char* name);
    // A weapon resource of the name in the current database, with fire modes of the specs.
    actor_test::WeaponResource* MakeWeaponResource(const char* name, std::vector<actor_test::FireModeSpec> modes);
    // Gives the actor one controller, a counting one, in place of what its stack holds.
    static actor_test::ActorTestController* PutTestController(Actor& actor);
    // The weapon at the index as the stand-in it is.
    static actor_test::ActorWeaponInstance* Weapon(Actor& actor, int index);
};
