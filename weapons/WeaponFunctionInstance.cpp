/*
 * Builds and keeps one fire mode: its rounds, reload, effects, sounds and the answers it reads
 * from its resource. Create sets the resource and the holder, loads the first rounds and sends
 * MsgInit, whose handler fills the clip and creates the effects. Clip and pool are reached through
 * pointers, so that several modes can draw on the same counters. StartReload opens a reload,
 * Activate loads the new clip, and FinishReload closes it, giving back the old clip if Activate
 * has not run. The state bits set here tell the firing code which bone frames are valid and
 * whether spread is tracked.
 */
#include "weapons/WeaponFunctionInstance.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "effects/game/MuzzleFlash.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/post/PostProcessPreset.h"
#include "effects/trails/SimpleLaserBeam.h"
#include "entity/actor/Actor.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/GameEventMessages.h"
#include "entity/services/GameSystemService.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"
#include "weapons/WeaponFunctionInstanceServices.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <algorithm>

namespace
{

// The chain gun keeps all its rounds in the clip.
constexpr int32_t kWeaponTypeChainGun = 9;

// Groups of the game sound player that the fire mode plays in.
constexpr int kSoundGroupCombatPlayer = 3;
constexpr int kSoundGroupCombat = 4;

// The holder is one of the level's players (it has an entry in the player table).
bool IsPlayerOfLevel(Entity* holder)
{
    GameSystemService* game = GameSystemService::Get();
    // A null holder has to be turned away here, since it would match a player entry whose mActor
    // is null.
    if (holder == nullptr || game == nullptr)
    {
        return false;
    }
    for (int i = 0; i < game->GetPlayerCount(); ++i)
    {
        if (game->GetPlayerEntry(i).mActor == holder)
        {
            return true;
        }
    }
    return false;
}

// The object leaves the database while the reference still holds it, and the reference is dropped
// afterwards. The field ends up null, so a second call does nothing; with no database the
// reference is simply released.
template <typename T>
void RemoveAndRelease(ObjectDatabase* database, Counted<T>& object)
{
    if (object && database != nullptr)
    {
        database->RemoveObject(object.Get());
    }
    object = nullptr;
}

} // namespace

ShotKind ShotKindOfAmmoType(int32_t ammoType)
{
    // The statistics' fire kinds are the shot kinds.
    return static_cast<ShotKind>(MsgHasFiredWeapon::FireKindOfType(ammoType));
}

DROVMARK_DEFINE_CLASS(WeaponFunctionInstance, WeaponFunctionService)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", WeaponFunctionResource,
                                          DROVMARK_ACCESSORS(GetResource, SetResource));
}

// Both pointers start at the object's own counters and stay there until ShareAmmoWith redirects
// them.
WeaponFunctionInstance::WeaponFunctionInstance() : mClipCounter(&mOwnClip), mPoolCounter(&mOwnPool) {}

WeaponFunctionInstance::~WeaponFunctionInstance()
{
    // The launch service is told of the mode by its address, so it has to forget that address
    // before the memory goes.
    if (FireModeLaunchService* launcher = FireModeLaunchService::Get())
    {
        launcher->ForgetFireMode(this);
    }
}

// Returns null without a resource or when the object cannot be created. The holder is set before
// the rounds are added because the pool limit depends on its flags, and before MsgInit because the
// muzzle flash depends on whether it is a player. An unlimited mode asked for 0 rounds gets 1, as
// Fire refuses an empty clip.
WeaponFunctionInstance* WeaponFunctionInstance::Create(WeaponFunctionResource* resource, Entity* holder,
                                                       int32_t initialRounds)
{
    if (resource == nullptr)
    {
        return nullptr;
    }
    ObjectDatabase* database = gGlobalContext.mDatabase;
    AddToDatabaseCallback callback(database);
    auto* instance = RttiCast<WeaponFunctionInstance>(ClassRegistry::CreateObject(&StaticClassDescriptor, callback));
    if (instance == nullptr)
    {
        return nullptr;
    }
    instance->SetResource(resource);
    instance->mHolder = holder;
    (void)instance->AddAmmo(resource->mUnlimited && initialRounds < 2 ? 1 : initialRounds);
    MsgInit init(nullptr, database);
    instance->SendMessage(init);
    return instance;
}

void WeaponFunctionInstance::SetResource(WeaponFunctionResource* const& resource, int)
{
    mResource.Reset(resource);
}

void WeaponFunctionInstance::OnInit(MsgInit& message)
{
    // The attributes come first because they can set the resource, which the steps after them
    // read.
    ApplyAttributes(message);
    Refill();
    ResetSpread();
    CreateEffects();
    mFireCooldown = GetFireInterval();
    // The test for an existing beam keeps a repeated MsgInit from creating a second one;
    // CreateEffects guards its effects in the same way.
    if (mResource && mResource->mLockBeamTexture && !mLockBeam)
    {
        AddToDatabaseInitCallback callback(message.mTargetDatabase);
        CoreObject* beam = ClassRegistry::CreateObject(&SimpleLaserBeam::StaticClassDescriptor, callback);
        mLockBeam.Reset(beam != nullptr ? RttiCast<SimpleLaserBeam>(beam) : nullptr);
    }
}

void WeaponFunctionInstance::SetLockBeamOff()
{
    if (SimpleLaserBeam* beam = mLockBeam.Get())
    {
        beam->SetBeam(false, Vector3::Zero, Vector3::Zero, nullptr, 0.0f, 0.0f);
    }
}

void WeaponFunctionInstance::CreateEffects()
{
    WeaponFunctionResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return;
    }
    if (resource->mMuzzleFlash && !mMuzzleFlash)
    {
        ObjectDatabase* database = gGlobalContext.mDatabase;
        AddToDatabaseCallback callback(database);
        mMuzzleFlash.Reset(RttiCast<MuzzleFlashInstance>(
            ClassRegistry::CreateObject(&MuzzleFlashInstance::StaticClassDescriptor, callback)));
        if (mMuzzleFlash)
        {
            mMuzzleFlash->SetResource(resource->mMuzzleFlash.Get());
            MsgInit init(nullptr, database);
            mMuzzleFlash->SendMessage(init);
            // For a player the meshes are hidden, and the first-person flash replaces the ordinary
            // one where the resource has it. This is decided once, when the flash is created, so a
            // later change of holder does not alter it.
            if (IsPlayerOfLevel(mHolder))
            {
                mMuzzleFlash->SetMeshesHidden(true);
                if (resource->mMuzzleFlashFirstPerson)
                {
                    mMuzzleFlash->SetResource(resource->mMuzzleFlashFirstPerson.Get());
                }
            }
        }
    }
    if (resource->mCaseEject && !mCaseEjectInstance)
    {
        mCaseEjectInstance.Reset(
            ParticleSystemInstance::Spawn(resource->mCaseEject.Get(), Matrix4x4::Identity, true, false, true, true));
    }
    if (resource->mCaseEjectSmoke && !mFiringSmokeInstance)
    {
        // The resource's mCaseEjectSmoke feeds mFiringSmokeInstance, which OnUpdate moves with the
        // barrel and switches by trigger time.
        mFiringSmokeInstance.Reset(ParticleSystemInstance::Spawn(resource->mCaseEjectSmoke.Get(), Matrix4x4::Identity,
                                                                 true, false, false, true));
    }
    if (resource->mBarrelSmoke && !mBarrelSmokeInstance)
    {
        mBarrelSmokeInstance.Reset(
            ParticleSystemInstance::Spawn(resource->mBarrelSmoke.Get(), Matrix4x4::Identity, true, false, false, true));
    }
}

// The flame effect is handed in from outside, as CreateEffects makes none. RemoveEffects still
// takes it out of the database with the others.
void WeaponFunctionInstance::SetFlameInstance(ParticleSystemInstance* instance)
{
    mFlameInstance.Reset(instance);
}

void WeaponFunctionInstance::SubmitStreaming(StreamingRequest* request)
{
    if (request == nullptr)
    {
        return;
    }
    if (mResource)
    {
        mResource->SubmitStreaming(request, (GetHolderFlags() & kEntityLocalPlayer) != 0);
    }
    if (mMuzzleFlash)
    {
        mMuzzleFlash->Prefetch(request);
    }
    for (ParticleSystemInstance* effect :
         {mBarrelSmokeInstance.Get(), mFlameInstance.Get(), mFiringSmokeInstance.Get(), mCaseEjectInstance.Get()})
    {
        if (effect != nullptr)
        {
            effect->Prefetch(request);
        }
    }
}

FireModeZoom WeaponFunctionInstance::GetZoom()
{
    FireModeZoom zoom;
    if (const WeaponFunctionResource* resource = mResource.Get())
    {
        zoom.mReflexScope = resource->mReflexScope;
        zoom.mStart = resource->mZoomStart;
        zoom.mMax = resource->mZoomMax;
        zoom.mDuration = resource->mZoomDuration;
        zoom.mSound = resource->mSniperZoomSound.Get();
    }
    return zoom;
}

CoreObject* WeaponFunctionInstance::GetHudIcon()
{
    return mResource.Get() != nullptr ? mResource->mLargeIcon.Get() : nullptr;
}

PostProcessPreset* WeaponFunctionInstance::GetFilterOverlay()
{
    return mResource.Get() != nullptr ? mResource->mFilter.Get() : nullptr;
}

PostProcessPreset* WeaponFunctionInstance::GetZoomOverlay()
{
    return mResource.Get() != nullptr ? mResource->mZoomFilter.Get() : nullptr;
}

// Without a valid frame the flash keeps its last transform, and the cleared bit stops Fire from
// flashing there.
void WeaponFunctionInstance::SetMuzzleFlashFrame(bool valid, const Matrix4x4& frame)
{
    if (valid && mMuzzleFlash)
    {
        mMuzzleFlash->SetAttachTransform(frame);
    }
    mState = valid ? mState | kStateMuzzleFlashBone : mState & ~kStateMuzzleFlashBone;
}

void WeaponFunctionInstance::SetCaseEjectEnabled(bool valid)
{
    // OnUpdate ejects cases while this bit is set; shots fired without it leave mShotsSeen behind,
    // so one ejection follows when the bit returns.
    mState = valid ? mState | kStateCaseEjectBone : mState & ~kStateCaseEjectBone;
}

// Ammunition.

uint32_t WeaponFunctionInstance::GetHolderFlags() const
{
    return mHolder != nullptr ? mHolder->GetFlags() : 0;
}

int32_t WeaponFunctionInstance::GetPoolRoom() const
{
    if (!mResource)
    {
        return 0;
    }
    // With 4 clips of 30 the limit is 120, so a pool of 100 has room for 20. StartReload can lift
    // the pool above the limit by adding the clip to it, and the floor then gives 0 rather than a
    // negative room.
    const int32_t limit = mResource->GetMaxClips(GetHolderFlags()) * mResource->mClipSize;
    return std::max(0, limit - *mPoolCounter);
}

// Fills the clip first, then the pool, and returns the rounds taken, so the caller can keep the
// rest. With a clip of 25 out of 30, a pool of 110 out of 120 and 20 rounds offered, 5 go to the
// clip and 10 to the pool, and 15 is returned.
int32_t WeaponFunctionInstance::AddAmmo(int32_t rounds)
{
    if (!mResource)
    {
        return 0;
    }
    const int32_t clipSize = mResource->mClipSize;
    const int32_t room = std::min(std::max(0, clipSize - *mClipCounter), clipSize);
    // A negative count takes nothing (and is not answered as rounds taken).
    const int32_t toClip = std::max(0, std::min(rounds, room));
    *mClipCounter += toClip;
    const int32_t rest = rounds - toClip;
    int32_t toPool = 0;
    if (rest > 0)
    {
        toPool = std::min(rest, GetPoolRoom());
        if (toPool > 0)
        {
            *mPoolCounter += toPool;
        }
    }
    return toClip + toPool;
}

int32_t WeaponFunctionInstance::AddAmmoToPool(int32_t rounds)
{
    if (!mResource)
    {
        return 0;
    }
    int32_t taken = 0;
    // The chain gun's rounds go straight into the clip, and its pool is left alone.
    if (mResource->mWeaponType == kWeaponTypeChainGun)
    {
        const int32_t clipSize = mResource->mClipSize;
        const int32_t room = std::min(std::max(0, clipSize - *mClipCounter), clipSize);
        taken = std::max(0, std::min(rounds, room));
        *mClipCounter += taken;
    }
    else if (rounds >= 0)
    {
        taken = std::min(rounds, GetPoolRoom());
        *mPoolCounter += taken;
    }
    if (taken >= 1)
    {
        PlayOnHolderInGroup(mResource->mAddAmmoSound.Get(), kSoundGroupCombat);
    }
    return taken;
}

bool WeaponFunctionInstance::CanTakeAmmo() const
{
    // A mode that shares its counters takes no ammunition in its own name. Past this test the own
    // counters are the ones in use, so they can be read directly.
    if (SharesAmmo() || !mResource)
    {
        return false;
    }
    if (mResource->mWeaponType == kWeaponTypeChainGun)
    {
        return mOwnClip < mResource->mClipSize;
    }
    return mOwnPool < mResource->GetMaxClips(GetHolderFlags()) * mResource->mClipSize;
}

// Pours the clip back into the pool and draws a new one, so no round is lost: 12 in the clip and
// 50 in the pool become 30 and 32 with a clip size of 30. Without a resource the clip size is 0
// and everything ends up in the pool.
void WeaponFunctionInstance::Refill()
{
    const int32_t clipSize = mResource ? mResource->mClipSize : 0;
    *mPoolCounter += *mClipCounter;
    *mClipCounter = std::min(clipSize, *mPoolCounter);
    *mPoolCounter -= *mClipCounter;
}

void WeaponFunctionInstance::MoveAmmo(int32_t rounds)
{
    // An animation event drives this once per inserted round, whatever is left: never below an empty pool, never
    // past a full clip.
    const int32_t clipSize = mResource ? mResource->mClipSize : 0;
    // The floor at 0 also covers a clip above its size, as sharing can leave it: 35 rounds in a
    // clip of 30 would otherwise move 5 back.
    const int32_t moved = std::max(0, std::min({rounds, *mPoolCounter, clipSize - *mClipCounter}));
    *mPoolCounter -= moved;
    *mClipCounter += moved;
}

// Pours this mode's rounds into the primary's counters and then uses those. The sums are not
// capped, so the clip may exceed its size until a Refill evens it out.
bool WeaponFunctionInstance::ShareAmmoWith(WeaponFunctionInstance* primary)
{
    if (primary == nullptr)
    {
        return false;
    }
    if (primary == this || primary->mClipCounter == mClipCounter)
    {
        // Already one pool; adding it to itself would double it.
        return true;
    }
    *primary->mClipCounter += *mClipCounter;
    *primary->mPoolCounter += *mPoolCounter;
    *mClipCounter = 0;
    *mPoolCounter = 0;
    // The primary's pointers are copied, not the addresses of its own fields, so a primary that
    // already shares passes on the counters it uses. Those counters live inside another instance,
    // which therefore has to outlive this one.
    mClipCounter = primary->mClipCounter;
    mPoolCounter = primary->mPoolCounter;
    return true;
}

// Reload and use.

void WeaponFunctionInstance::StartReload()
{
    if (IsReloading() || !mResource)
    {
        return;
    }
    mState |= kStateReloading;
    // The whole clip goes back to the pool, and its count is remembered so that the reload can be
    // undone. With 10 in the clip and 50 in the pool, the pool becomes 60 and mPendingReload 10.
    // Activate then makes this 30 and 30 for a clip of 30, while breaking off restores 10 and 50.
    // Other modes keep their clip, and MoveAmmo adds to it.
    if (mResource->mClipBasedReload)
    {
        *mPoolCounter += *mClipCounter;
        mPendingReload = *mClipCounter;
        *mClipCounter = 0;
    }
    // The pool is tested after the clip has been added to it, so the empty sound means that
    // nothing is left to load.
    PlayOnHolder(*mPoolCounter == 0 ? mResource->mEmptySound.Get() : mResource->mReloadSound.Get());
}

void WeaponFunctionInstance::ReturnPendingReload()
{
    // -1 means that nothing is pending, while 0 is a real count: the reload began with an empty
    // clip.
    if (mPendingReload >= 0)
    {
        *mClipCounter = mPendingReload;
        *mPoolCounter -= mPendingReload;
        mPendingReload = -1;
    }
}

void WeaponFunctionInstance::FinishReload()
{
    if (mResource && mResource->mReloadSound && mHolder != nullptr)
    {
        mHolder->CancelSound(mResource->mReloadSound.Get());
    }
    mState &= ~kStateReloading;
    // This undoes the reload unless Activate has run before and set mPendingReload to -1.
    ReturnPendingReload();
}

float WeaponFunctionInstance::GetFireInterval() const
{
    const float rate = mResource ? mResource->mRateOfFire : 0.0f;
    // A rate of 10 gives 0.1; a rate of 0 gives 0 instead of a division by zero.
    return rate != 0.0f ? 1.0f / rate : 0.0f;
}

// Makes the mode ready for use and completes a clip-based reload: StartReload left the clip empty,
// so Refill draws a full one. A clip that still holds rounds is not topped up.
void WeaponFunctionInstance::Activate(bool clearReload)
{
    if (*mClipCounter == 0)
    {
        Refill();
    }
    ResetSpread();
    if (mReady == 0)
    {
        mReady = 1;
        mFireCooldown = GetFireInterval();
    }
    // The new clip is now final; a count left here would make a later FinishReload overwrite it
    // with the old one.
    mPendingReload = -1;
    if (clearReload)
    {
        mState &= ~kStateReloading;
    }
}

void WeaponFunctionInstance::Deactivate()
{
    if (IsReloading())
    {
        // Putting the weapon away completes a running reload instead of undoing it.
        Activate(true);
    }
    if (mFiring != 0)
    {
        StopFiring();
    }
}

void WeaponFunctionInstance::ResetSpread()
{
    mSpread = Vector2();
    mSpreadRecoveryRate = Vector2();
    mLastSpreadOffset = Vector2();
    // Without this bit OnUpdate sets the spread to zero at each step instead of letting it
    // recover.
    mState |= kStateSpreadTracking;
}

void WeaponFunctionInstance::Reset()
{
    mHolderVelocity = Vector3();
    // Rounds taken out by an unfinished clip-based reload go back to the clip; apart from that the
    // ammunition is left as it is.
    ReturnPendingReload();
    mFuseOverride = -1.0f;
    mStance = kStanceStanding;
    mReady = 0;
    mBurstRemaining = 0;
    mBurstTimer = 0.0f;
    mOverheated = 0;
    mHeat = 0.0f;
    mTracerCountdown = 0;
    // Both shot counters are cleared together, as a difference between them would make OnUpdate
    // eject a case.
    mShotsFired = 0;
    mShotsSeen = 0;
    mFiring = 0;
    mTriggerPressed = 0;
    mTriggerTime = 0.0f;
    mFireCooldown = 0.0f;
    mLastSpreadOffset = Vector2();
    for (ParticleSystemInstance* effect :
         {mBarrelSmokeInstance.Get(), mFlameInstance.Get(), mFiringSmokeInstance.Get()})
    {
        if (effect != nullptr)
        {
            effect->StopEmitting(0.0f);
        }
    }
    if (mMuzzleFlash != nullptr)
    {
        mMuzzleFlash->ClearFlashState();
    }
    if (FireModeLaunchService* launcher = FireModeLaunchService::Get())
    {
        launcher->StopDesignator(this);
    }
}

// Life and release.

void WeaponFunctionInstance::RemoveEffects()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    RemoveAndRelease(database, mMuzzleFlash);
    RemoveAndRelease(database, mBarrelSmokeInstance);
    RemoveAndRelease(database, mFlameInstance);
    RemoveAndRelease(database, mFiringSmokeInstance);
    RemoveAndRelease(database, mCaseEjectInstance);
    RemoveAndRelease(database, mLockBeam);
}

void WeaponFunctionInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    WeaponFunctionService::OnRemovedFromDatabase(database);
    // A database that is being cleared is left to drop its objects itself, so the effects are
    // taken out one by one only in the other cases.
    if (database == nullptr || !database->IsClearing())
    {
        ObjectDatabase* saved = gGlobalContext.mDatabase;
        if (database != nullptr)
        {
            // RemoveEffects works on the global database, so the one this object is leaving stands
            // in for it during the call and the former one is put back afterwards.
            gGlobalContext.mDatabase = database;
        }
        RemoveEffects();
        gGlobalContext.mDatabase = saved;
    }
    if (FireModeLaunchService* launcher = FireModeLaunchService::Get())
    {
        launcher->ForgetFireMode(this);
    }
}

void WeaponFunctionInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    WeaponFunctionService::ReplaceReferences(oldObject, newObject);
    if (mResource.Get() == oldObject && oldObject != newObject)
    {
        // A replacement of another type, or null, leaves the mode without a resource. Counters and
        // effects already created stay as they are.
        mResource.Reset(RttiCast<WeaponFunctionResource>(newObject));
    }
}

// The service's questions.

int32_t WeaponFunctionInstance::GetType()
{
    return mResource ? mResource->mWeaponType : 0;
}

int32_t WeaponFunctionInstance::GetClipSize()
{
    return mResource ? mResource->mClipSize : 0;
}

bool WeaponFunctionInstance::SharesPrimaryAmmo()
{
    return mResource && mResource->mShareWithPrimary;
}

int32_t WeaponFunctionInstance::GetSpareCapacity()
{
    // This is the pool's limit, not the room left in it, which GetPoolRoom gives.
    return mResource ? mResource->GetMaxClips(GetHolderFlags()) * mResource->mClipSize : 0;
}

SoundResource* WeaponFunctionInstance::GetGrabSound()
{
    return mResource ? mResource->mGrabSound.Get() : nullptr;
}

SoundResource* WeaponFunctionInstance::GetStowSound()
{
    return mResource ? mResource->mStowSound.Get() : nullptr;
}

SoundResource* WeaponFunctionInstance::GetCockGunSound()
{
    return mResource ? mResource->mCockGunSound.Get() : nullptr;
}

bool WeaponFunctionInstance::IsPrimary()
{
    // A mode without a resource counts as primary.
    return !mResource || mResource->mIsPrimary;
}

float WeaponFunctionInstance::GetSoundSignature()
{
    return mResource ? mResource->mSoundSignature : 0.0f;
}

float WeaponFunctionInstance::GetSoundInnerRadius()
{
    return mResource ? mResource->mSoundInnerRadius : 0.0f;
}

float WeaponFunctionInstance::GetSoundOuterRadius()
{
    return mResource ? mResource->mSoundOuterRadius : 0.0f;
}

float WeaponFunctionInstance::GetMovementFactor(int character)
{
    // Character codes 1 to 4 (Corwell, Kovra, Velnir, Yrsel) as the flag word's character bits.
    static constexpr uint32_t kCharacterBits[5] = {0, kEntityCorwell, kEntityKovra, kEntityVelnir, kEntityYrsel};
    if (!mResource || character < 1 || character > 4)
    {
        return 1.0f;
    }
    // The holder's own character bits are masked out and those of the asked character put in, so
    // the answer can be for someone other than the holder while the remaining flags still count.
    // Codes outside 1 to 4 got the neutral factor 1 above.
    return mResource->GetSpeedModifier((GetHolderFlags() & ~0xF0u) | kCharacterBits[character]);
}

// Sounds on the holder.

void WeaponFunctionInstance::PlayOnHolder(SoundResource* sound) const
{
    const bool firstPerson = (GetHolderFlags() & kEntityLocalPlayer) != 0;
    PlayOnHolderInGroup(sound, firstPerson ? kSoundGroupCombatPlayer : kSoundGroupCombat);
}

void WeaponFunctionInstance::PlayOnHolderInGroup(SoundResource* sound, int group) const
{
    if (sound == nullptr || mHolder == nullptr)
    {
        return;
    }
    // The sound group applies to actors; another kind of entity plays the sound without it.
    if (Actor* actor = RttiCast<Actor>(mHolder))
    {
        actor->PlaySound(sound, group);
        return;
    }
    mHolder->PlaySound(sound);
}

float WeaponFunctionInstance::GetProjectileFuseTime()
{
    // The cast gives null for a projectile that is not a ProjectileResource, and the fuse time is
    // then 0, as it is without a projectile.
    auto* projectile = mResource.Get() != nullptr && mResource->mProjectile.Get() != nullptr
                           ? RttiCast<ProjectileResource>(mResource->mProjectile.Get())
                           : nullptr;
    return projectile != nullptr ? projectile->mFuseTimer : 0.0f;
}
