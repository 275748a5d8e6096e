// The firing of a fire mode: the trigger, the per-step update (rate of fire, bursts, lock-on, queued shots, heat,
// spread recovery, case ejection, smoke) and the shots by ammunition kind.

#include "weapons/WeaponFunctionInstance.h"

#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "base/system/Report.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "effects/game/MuzzleFlash.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/trails/SimpleLaserBeam.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/GameEventMessages.h"
#include "entity/services/ActorStatisticsService.h"
#include "weapons/WeaponFunctionInstanceServices.h"
#include "weapons/WeaponFunctionInstanceShots.h"

#include <algorithm>
#include <cmath>

using namespace fire_mode_shots;

namespace
{

// The lock beam is drawn this thick and opaque.
constexpr float kLockBeamRadius = 0.01f;

// Each caller passes its own static flag, so a launch kind is reported once per run, not once per
// shot or weapon.
void ReportMissingLauncher(bool& reported, const char* what)
{
    if (!reported)
    {
        reported = true;
        ReportUnder("Weapons", "A fire mode would launch %s, but nothing launches them yet: nothing fired", what);
    }
}

} // namespace

// The trigger.

void WeaponFunctionInstance::SetTrigger(bool pressed, bool mayStart)
{
    // A press is new when the previous call had the trigger up. The state is stored before the
    // early returns, so a trigger held through a reload is no longer new afterwards: it can start
    // firing, but it does not click on an empty clip.
    const bool newPress = pressed && mTriggerPressed == 0;
    mTriggerPressed = pressed ? 1 : 0;
    if (pressed && mOverheated == 0)
    {
        if (IsFiring() || IsReloading())
        {
            return;
        }
        if (newPress && *mClipCounter == 0)
        {
            if (mResource)
            {
                PlayOnHolder(mResource->mEmptySound.Get());
            }
            return;
        }
        if (mayStart)
        {
            StartFiring();
        }
        return;
    }
    // Reached on release, and also while the trigger is held on an overheated weapon: both end the
    // firing.
    if (mFiring != 0)
    {
        StopFiring();
    }
}

void WeaponFunctionInstance::StartFiring()
{
    if (mReady == 0 || IsReloading() || *mClipCounter == 0 || mFiring != 0 || !mResource)
    {
        return;
    }
    mTriggerTime = 0.0f;
    mFiring = 1;
    // The update's trigger step arms no burst for single-shot modes, so it is armed here, once per
    // start.
    if (mResource->mSingleShot)
    {
        mBurstRemaining = mResource->mBurstLength;
        mBurstTimer = mResource->mLockTime;
        mFireCooldown = GetFireInterval();
    }
}

void WeaponFunctionInstance::StopFiring()
{
    mTriggerTime = 0.0f;
    mFiring = 0;
    // The rate takes the present spread to zero over mAimRecoveryTime: a spread of 0.04 and a time
    // of 0.5 give 0.08 per second. The floor keeps a time of zero from dividing by zero.
    const float recovery = std::max(0.0001f, mResource ? mResource->mAimRecoveryTime : 1.0f);
    mSpreadRecoveryRate = Vector2(mSpread.x / recovery, mSpread.y / recovery);
}

bool WeaponFunctionInstance::IsFiring()
{
    if (mFiring != 0 && *mClipCounter != 0)
    {
        return true;
    }
    FireModeLaunchService* launcher = FireModeLaunchService::Get();
    return mResource && mResource->mLaserDesignator && launcher != nullptr &&
           launcher->GetDesignationTimeLeft(this) > 0.0f;
}

// The per-step update.

void WeaponFunctionInstance::OnUpdate(MsgUpdate& message)
{
    // The numbered steps depend on their order: readiness comes before the trigger arms a burst,
    // the lock check can cancel that burst before it fires, and heat is read after the shots.
    WeaponFunctionResource* resource = mResource.Get();
    if (mHolder == nullptr || resource == nullptr)
    {
        return;
    }
    const float dt = message.mDelta;
    // 1, 2: cooldown and readiness.
    if (mFireCooldown > 0.0f)
    {
        mFireCooldown -= dt;
    }
    // At a rate of 10 an automatic mode is ready again once its cooldown of 0.1 has run out. A
    // rate of 0 is ready at once, but step 5 skips it, so in this update its shots come from the
    // queue.
    if (mReady == 0 && !resource->mSingleShot)
    {
        if ((resource->mRateOfFire > 0.0f && mFireCooldown <= 0.0f) || resource->mRateOfFire == 0.0f)
        {
            mReady = 1;
        }
    }
    // 3: the trigger arms a burst whenever an automatic fire mode is ready. A mode stays ready until it fires, so
    // re-arming a burst that is still waiting out its lock time would start the lock again at every update and the
    // first round would never come.
    if (mFiring != 0)
    {
        mTriggerTime += dt;
        const bool lockPending = resource->mLockTime > 0.0f && mBurstRemaining >= 1;
        if (!resource->mSingleShot && mReady != 0 && !lockPending)
        {
            mBurstRemaining = std::min(resource->mBurstLength, *mClipCounter);
            mBurstTimer = resource->mLockTime;
        }
    }
    else if (resource->mSingleShot)
    {
        // A single-shot mode becomes ready again here while the trigger is up, so holding it does
        // not repeat the shot.
        mReady = 1;
    }
    // 4: lock-on.
    bool beamOn = false;
    if (resource->mLockTime > 0.0f)
    {
        bool locked = false;
        if (mFiring != 0)
        {
            Vector3 target;
            Vector3 sky;
            const Matrix4x4 frame = ComputeShotFrame();
            locked = FindArtilleryTarget(frame, target, sky) == 0;
            if (locked && mLockBeam && resource->mLockBeamTexture)
            {
                mLockBeam->SetBeam(true, GetMuzzlePoint(), target, resource->mLockBeamTexture.Get(), kLockBeamRadius,
                                   0.0f);
                beamOn = true;
            }
        }
        if (!locked)
        {
            // Losing the target or releasing the trigger drops the rounds still due. This has to
            // come before step 5, which would otherwise fire them once the timer ran out.
            StopFiring();
            mBurstRemaining = 0;
            mBurstTimer = -1.0f;
        }
    }
    if (!beamOn)
    {
        SetLockBeamOff();
    }
    // 5: bursts.
    if (resource->mRateOfFire > 0.0f)
    {
        if (mBurstTimer > 0.0f)
        {
            mBurstTimer -= dt;
        }
        if (mBurstRemaining >= 1 && mBurstTimer <= 0.0f)
        {
            // Each shot clears mReady, and Fire refuses a mode that is not ready. Setting it here
            // lets the rounds of a burst follow each other by mBurstDelay instead of the cooldown.
            // Without a lock time, releasing the trigger leaves mBurstRemaining alone, so the
            // burst runs to its end.
            mReady = 1;
            mBurstTimer = resource->mBurstDelay;
            (void)Fire(dt);
            mBurstRemaining -= 1;
            mFireCooldown = 1.0f / resource->mRateOfFire;
        }
    }
    // 6: shots queued by the holder's animation.
    for (int i = 0; i < mShotQueue.GetCount(); ++i)
    {
        // A non-zero entry reloads on the spot when the clip is empty: Activate fills the clip
        // from the pool, clears the reloading bit and makes the mode ready. Since a shot clears
        // mReady, further entries of the same update are refused unless they reload in this way.
        if (mShotQueue[i] != 0 && *mClipCounter == 0)
        {
            StartReload();
            Activate(true);
        }
        (void)Fire(dt);
    }
    mShotQueue.Clear(true);
    // 7: heat.
    if (resource->mHeatIncrease > 0.0f)
    {
        // Overheating sets in at a heat of exactly 1 and ends when the heat is down to
        // kHeatRecovered. The clamp in Fire makes the exact comparison work, and the test has to
        // come before the cooling below, which would take the heat under 1 first.
        mOverheated = (mOverheated != 0 ? mHeat > kHeatRecovered : mHeat == 1.0f) ? 1 : 0;
        mHeat = std::clamp(mHeat - dt * resource->mHeatDecrease, 0.0f, 1.0f);
    }
    // 8: spread recovery.
    if ((mState & kStateSpreadTracking) != 0)
    {
        mSpread.x = std::max(0.0f, mSpread.x - mSpreadRecoveryRate.x * dt);
        mSpread.y = std::max(0.0f, mSpread.y - mSpreadRecoveryRate.y * dt);
    }
    else
    {
        mSpread = Vector2();
    }
    // 9: the laser designator.
    FireModeLaunchService* launcher = FireModeLaunchService::Get();
    if (resource->mLaserDesignator && launcher != nullptr)
    {
        launcher->UpdateDesignator(this, mHolder, mBulletOriginFrame.GetTranslation(), GetMuzzlePoint(),
                                   mBulletOriginFrame.GetRow3(kForward), dt);
    }
    // 10: one case ejection per update, however many rounds left.
    if (mShotsSeen != mShotsFired && mCaseEjectInstance && (mState & kStateCaseEjectBone) != 0)
    {
        if (mCaseEjectInstance->IsActive())
        {
            mCaseEjectInstance->ActivateAt(mCaseEjectFrame.GetTranslation(), mCaseEjectFrame.GetRow3(kForward));
        }
        mShotsSeen = mShotsFired;
        PlayOnHolder(resource->mCaseEjectSound.Get());
    }
    // 11: the firing smoke follows the barrel while the trigger is held long enough.
    if (mFiringSmokeInstance)
    {
        ParticleSystemInstance* smoke = mFiringSmokeInstance.Get();
        if (mTriggerTime > mSmokeThreshold)
        {
            mState |= kStateFiringSmoke;
            smoke->SetLocalTransform(mBulletOriginFrame);
            smoke->SetChanged();
            if (!smoke->IsEmitting())
            {
                smoke->StartEmitting();
            }
        }
        else if (smoke->IsEmitting() && (mState & kStateFiringSmoke) != 0)
        {
            mState &= ~kStateFiringSmoke;
            smoke->StopEmitting(1.0f);
        }
        smoke->SetLocalTransform(mBulletOriginFrame);
    }
}

// One shot.

bool WeaponFunctionInstance::Fire(float)
{
    WeaponFunctionResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return false;
    }
    if (*mClipCounter == 0)
    {
        // Clearing mReady makes the click sound once; the next has to wait until the mode is ready
        // again.
        if (mReady != 0 && resource->mEmptySound)
        {
            PlayOnHolder(resource->mEmptySound.Get());
            mReady = 0;
        }
        return false;
    }
    if (mReady == 0)
    {
        return false;
    }
    const Matrix4x4 frame = ComputeShotFrame();
    const ShotKind kind = ShotKindOfAmmoType(resource->mAmmoType);
    int32_t rounds = 0;
    switch (kind)
    {
        case ShotKind::kBullets:
        case ShotKind::kKnife:
            rounds = FireBullets(frame);
            break;
        case ShotKind::kProjectiles:
            rounds = FireProjectiles(frame);
            break;
        case ShotKind::kArtillery:
            rounds = FireArtillery(frame);
            break;
        case ShotKind::kFlame:
            rounds = FireFlame();
            break;
        case ShotKind::kObject:
            break;
    }
    if (rounds > 0)
    {
        Actor* actor = RttiCast<Actor>(mHolder);
        if (ActorStatisticsService* statistics = actor != nullptr ? actor->GetStatistics() : nullptr)
        {
            MsgHasFiredWeapon fired;
            fired.mFireKind = static_cast<int32_t>(kind);
            statistics->SendMessage(fired);
        }
    }
    if (resource->mHeatIncrease > 0.0f)
    {
        // Heat grows by the rounds counted, so a volley counted as one heats like a single round.
        // With an increase of 0.25, a heat of 0.9 becomes 1, not 1.15.
        mHeat = std::clamp(mHeat + float(rounds) * resource->mHeatIncrease, 0.0f, 1.0f);
        if (mHeat == 1.0f)
        {
            PlayOnHolder(resource->mOverheatSound.Get());
        }
    }
    // No round was counted, for want of a target or a launcher for example. No ammunition or
    // spread is charged, but the mode has to become ready again before the next try.
    if (rounds <= 0)
    {
        mReady = 0;
        return false;
    }
    mShotsFired += rounds;
    // An unlimited mode still needs a round in the clip to pass the test at the top, which is why
    // Create asks for at least one.
    if (!resource->mUnlimited)
    {
        *mClipCounter -= rounds;
    }
    mLastFireTime = gGlobalContext.mTime;
    PlayOnHolder(resource->mFiringSound.Get());
    if ((mState & kStateMuzzleFlashBone) != 0 && mMuzzleFlash)
    {
        mMuzzleFlash->Fire();
    }
    Vector2 increase;
    Vector2 maximum;
    // The spread grows after the shot, so a shot is aimed with what earlier ones left. With an
    // increase of 0.01, a maximum of 0.03 and no recovery in between, shots from rest see 0, 0.01,
    // 0.02 and then 0.03.
    resource->GetSpreadLimits(GetHolderFlags(), increase, maximum);
    mSpread.x = std::min(maximum.x, mSpread.x + increase.x);
    mSpread.y = std::min(maximum.y, mSpread.y + increase.y);
    const float recovery = std::max(0.0001f, resource->mAimRecoveryTime);
    mSpreadRecoveryRate = Vector2(mSpread.x / recovery, mSpread.y / recovery);
    mReady = 0;
    return true;
}

// Adds an error for the holder's movement and stance to the weapon's spread pattern. It reads
// mResource without a null test, which Fire has made before it calls the shot methods.
Vector2 WeaponFunctionInstance::ComputeSpreadOffset()
{
    WeaponFunctionResource* resource = mResource.Get();
    Vector2 offset;
    switch (resource->mSpreadType)
    {
        case 'O':
        case 'o':
        {
            // A uniform radius, rather than a uniform area, makes the shots crowd towards the
            // centre.
            const float r = RandomFloat() * mSpread.x;
            const float a = RandomFloat() * kTwoPi;
            offset = Vector2(r * std::sin(a), r * std::cos(a));
            break;
        }
        case 'V':
        case 'v':
            offset = Vector2((2.0f * RandomFloat() - 1.0f) * mSpread.x, mSpread.y);
            break;
        default:
            break;
    }
    mLastSpreadOffset =
        Vector2(mSpread.x > 0.001f ? offset.x / mSpread.x : 0.0f, mSpread.y > 0.001f ? offset.y / mSpread.y : 0.0f);
    // The setting is in degrees per unit of speed: a speed of 4 and a setting of 0.5 add 2
    // degrees, about 0.035 radians.
    float angle = mHolderVelocity.Length() * resource->mWhileMoving * kPi / 180.0f;
    switch (mStance)
    {
        case kStanceProne:
            angle += resource->mWhileProne * kPi / 180.0f;
            break;
        case kStanceCrouched:
            angle += resource->mWhileCrouch * kPi / 180.0f;
            break;
        case kStanceStanding:
            angle += resource->mWhileStanding * kPi / 180.0f;
            break;
        default:
            break;
    }
    const float u3 = RandomFloat();
    const float u4 = RandomFloat();
    offset.x += (2.0f * u3 - 1.0f) * angle;
    offset.y += (2.0f * u4 - 1.0f) * angle;
    return offset;
}

int32_t WeaponFunctionInstance::FireProjectiles(const Matrix4x4& shotFrame)
{
    WeaponFunctionResource* resource = mResource.Get();
    Matrix4x4 frame = shotFrame;
    DeviateFrame(frame, ComputeSpreadOffset());
    if (!resource->mProjectile)
    {
        return 0;
    }
    const int32_t count = MultiShotCount(*resource, *mClipCounter);
    if (count < 1)
    {
        return 0;
    }
    FireModeLaunchService* launcher = FireModeLaunchService::Get();
    if (launcher == nullptr)
    {
        static bool reported = false;
        ReportMissingLauncher(reported, "projectiles");
        return 0;
    }
    const float halfCone = resource->mMultiShotAngle * 0.5f * kDegreesToRadians;
    const Vector3 position = frame.GetTranslation();
    for (int32_t i = 0; i < count; ++i)
    {
        Vector3 direction = frame.GetRow3(kForward);
        if (i > 0)
        {
            // The first flies straight; the others spread further the later they leave.
            const float a = RandomFloat() * kTwoPi;
            // The cone lies around the direction already turned by the spread. With a full angle
            // of 20 degrees and 4 projectiles, the deviations are 0, 2.5, 5 and 7.5 degrees.
            direction = ConeDeviation(frame, direction, a, float(i) * halfCone / float(count));
        }
        direction = NormalisedOr(direction, frame.GetRow3(kForward));
        if (resource->mLaserDesignator)
        {
            launcher->FireDesignator(this, mHolder, resource->mProjectile.Get(), position, direction, resource->mSpeed);
            continue;
        }
        ProjectileLaunch launch;
        launch.mProjectile = resource->mProjectile.Get();
        launch.mOwner = mHolder;
        launch.mWeaponType = resource->mWeaponType;
        launch.mPosition = position;
        launch.mVelocity = direction * resource->mSpeed;
        launch.mTarget = position + direction * 1000.0f;
        launch.mFuseOverride = mFuseOverride;
        (void)launcher->LaunchProjectile(launch);
    }
    // With mMultiShotAsOne the whole volley costs one round of ammunition and heat.
    return resource->mMultiShotAsOne ? 1 : count;
}

int32_t WeaponFunctionInstance::FireArtillery(const Matrix4x4& frame)
{
    WeaponFunctionResource* resource = mResource.Get();
    Vector3 target;
    Vector3 sky;
    switch (FindArtilleryTarget(frame, target, sky))
    {
        case 1:
            PlayOnHolderInGroup(resource->mNoTargetSound.Get(), kSoundGroupSpeech);
            return 0;
        case 2:
            PlayOnHolderInGroup(resource->mNoLineOfFireSound.Get(), kSoundGroupSpeech);
            return 0;
        default:
            break;
    }
    PlayOnHolder(resource->mFiringSound.Get());
    if (!resource->mProjectile)
    {
        return 0;
    }
    const int32_t count = MultiShotCount(*resource, *mClipCounter);
    FireModeLaunchService* launcher = FireModeLaunchService::Get();
    if (launcher == nullptr)
    {
        static bool reported = false;
        ReportMissingLauncher(reported, "artillery shells");
        return 0;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const float r = RandomFloat() * resource->mArtilleryRadius;
        const float a = RandomFloat() * kTwoPi;
        const float h = RandomFloat() * kArtilleryShellHeight;
        ProjectileLaunch launch;
        launch.mProjectile = resource->mProjectile.Get();
        launch.mOwner = mHolder;
        // The shells start at random places in a disc around the sky point and at random heights
        // above it, so they fall straight down but not together, while mTarget is the same for
        // them all.
        launch.mPosition = sky + Vector3(r * std::sin(a), r * std::cos(a), h);
        launch.mVelocity = -kWorldUp * resource->mSpeed;
        launch.mTarget = target;
        launch.mFuseOverride = mFuseOverride;
        (void)launcher->LaunchProjectile(launch);
    }
    return resource->mMultiShotAsOne ? 1 : count;
}

int32_t WeaponFunctionInstance::FireFlame()
{
    if (mFlameInstance && !mFlameInstance->IsEmitting())
    {
        mFlameInstance->StopEmitting(3.0f);
    }
    // A flame shot costs one round, even without an effect instance.
    return 1;
}
