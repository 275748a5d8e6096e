/*
 * Answers the AI's questions about one fire mode of an actor's weapon (range, ammunition, where
 * shots leave from) and paces its bursts. Bind comes first; until then the null checks give
 * neutral answers. Position and ray queries choose between muzzle and eye, then return the address
 * of a member they have just refilled. StartBurst notes the shot counter and draws a length,
 * ContinueBurst measures progress against both, and a burst is closed through CountBurst.
 */
#include "ai/bodies/weapons/AIWeaponInterfaceZor.h"

#include "ai/agents/AIManager.h"
#include "entity/actor/Actor.h"
#include "entity/services/WeaponInstanceService.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"

#include <algorithm>

namespace
{

// The muzzle record of a fire mode: the frame its shots leave from, kept for every holder (with or without a model).
constexpr int kFrameForwardRow = 1;

} // namespace

DROVMARK_DEFINE_ABSTRACT_CLASS(AIWeaponInterfaceZor, AIWeaponInterface) {}

AIWeaponInterfaceZor::AIWeaponInterfaceZor() = default;

// Sets these three alone: ranges, burst settings and burst counts keep their values when the
// interface is bound again.
void AIWeaponInterfaceZor::Bind(Actor* actor, WeaponFunctionInstance* fireMode, const String& name)
{
    mActor = actor;
    mFireMode = fireMode;
    mName = name;
}

float AIWeaponInterfaceZor::GetGameTime()
{
    const AIManager* manager = AIManager::Get();
    return manager != nullptr ? manager->GetGameTime() : 0.0f;
}

// A non-null result also proves that mFireMode is set; GetClipFraction and HasSpareAmmo rely on
// this when they use it unchecked.
WeaponFunctionResource* AIWeaponInterfaceZor::GetResource() const
{
    return mFireMode != nullptr ? mFireMode->GetResource() : nullptr;
}

int32_t AIWeaponInterfaceZor::GetWeaponType() const
{
    const WeaponFunctionResource* resource = GetResource();
    return resource != nullptr ? resource->mWeaponType : 0;
}

float AIWeaponInterfaceZor::GetMinRange() const
{
    return mMinRange < 0.0f ? 0.0f : mMinRange;
}

float AIWeaponInterfaceZor::GetMaxRange() const
{
    // Zero is a real maximum; just a negative value hands over to the resource.
    if (mMaxRange >= 0.0f)
    {
        return mMaxRange;
    }
    const WeaponFunctionResource* resource = GetResource();
    return resource != nullptr ? resource->mRange : 0.0f;
}

float AIWeaponInterfaceZor::GetClipFraction() const
{
    const WeaponFunctionResource* resource = GetResource();
    if (resource == nullptr || resource->mClipSize < 1)
    {
        return 0.0f;
    }
    // Converted before dividing, as integer division would turn 15 of 30 into 0 instead of 0.5.
    // The cap covers a clip holding more than its nominal size.
    return std::min(1.0f, float(mFireMode->GetClip()) / float(resource->mClipSize));
}

bool AIWeaponInterfaceZor::HasSpareAmmo() const
{
    const WeaponFunctionResource* resource = GetResource();
    if (resource == nullptr || resource->mShareWithPrimary || resource->mUnlimited)
    {
        return false;
    }
    return mFireMode->GetPool() > 0;
}

bool AIWeaponInterfaceZor::IsOutOfAmmo() const
{
    // Both must be gone: an empty clip with 30 rounds in the pool is not out of ammunition.
    const bool clipEmpty = mFireMode == nullptr || mFireMode->GetClip() <= 0;
    return clipEmpty && !HasSpareAmmo();
}

bool AIWeaponInterfaceZor::IsBusyFiring() const
{
    return mFireMode != nullptr && mFireMode->IsFiring();
}

bool AIWeaponInterfaceZor::IsOnCurrentWeapon() const
{
    WeaponInstanceService* weapon = mActor != nullptr ? mActor->GetCurrentWeapon() : nullptr;
    if (weapon == nullptr || mFireMode == nullptr)
    {
        return false;
    }
    const WeaponFunctionService* mode = mFireMode;
    // Modes 0 and 1 alone count, so another mode of the weapon in hand takes its position and ray
    // from the eye. True also proves that the actor and fire mode are set.
    return weapon->FindFireMode(0) == mode || weapon->FindFireMode(1) == mode;
}

const Vector3* AIWeaponInterfaceZor::GetViewPosition() const
{
    if (mActor == nullptr)
    {
        // With no actor there is no eye, so the muzzle stands in for it, or a default vector when
        // there is no fire mode either.
        mFirePosition = mFireMode != nullptr ? mFireMode->GetBulletOriginFrame().GetTranslation() : Vector3();
        return &mFirePosition;
    }
    const AIObjectRef self = mActor->GetAIObjectRef();
    mFirePosition = self.Answers().GetViewPosition(self.mObject);
    return &mFirePosition;
}

const AIFireRay* AIWeaponInterfaceZor::GetViewRay() const
{
    if (mActor == nullptr)
    {
        // This call also refills mFirePosition, so a position pointer obtained earlier now shows
        // the new value.
        mFireRay.mOrigin = *GetViewPosition();
        mFireRay.mDirection = Vector3(0.0f, 1.0f, 0.0f);
        return &mFireRay;
    }
    const AIObjectRef self = mActor->GetAIObjectRef();
    mFireRay.mOrigin = self.Answers().GetViewPosition(self.mObject);
    mFireRay.mDirection = self.Answers().GetViewDirection(self.mObject);
    return &mFireRay;
}

const Vector3* AIWeaponInterfaceZor::GetFirePosition() const
{
    if (!IsOnCurrentWeapon())
    {
        return GetViewPosition();
    }
    mFirePosition = mFireMode->GetBulletOriginFrame().GetTranslation();
    return &mFirePosition;
}

const AIFireRay* AIWeaponInterfaceZor::GetFireRay() const
{
    if (!IsOnCurrentWeapon())
    {
        return GetViewRay();
    }
    const Matrix4x4& frame = mFireMode->GetBulletOriginFrame();
    mFireRay.mOrigin = frame.GetTranslation();
    mFireRay.mDirection = frame.GetRow3(kFrameForwardRow);
    // Callers take a unit direction, and the frame's row may carry a scale.
    mFireRay.mDirection.Normalise();
    return &mFireRay;
}

int32_t AIWeaponInterfaceZor::StartBurst()
{
    // The fire mode's counter is noted rather than reset; ContinueBurst works from the difference.
    mBurstStartShots = mFireMode != nullptr ? mFireMode->GetShotCount() : 0;
    AIManager* manager = AIManager::Get();
    // The bound is exclusive, hence the + 1: a minimum of 3 with an extra of 2 gives bursts of 3,
    // 4 or 5 shots.
    const int32_t extra = manager != nullptr ? manager->GetRandom().Below("AIWeapon burst", mBurstExtra + 1) : 0;
    mBurstLength = mBurstMin + extra;
    return extra;
}

void AIWeaponInterfaceZor::CountBurst()
{
    ++mBurstCount;
    mLastBurstTime = GetGameTime();
}

// Ends the burst however many shots were fired. It is not for a burst that ContinueBurst has
// already answered with false, which would then be counted twice.
int32_t AIWeaponInterfaceZor::EndBurst()
{
    CountBurst();
    return mBurstCount;
}

bool AIWeaponInterfaceZor::ContinueBurst()
{
    const int32_t fired = mFireMode != nullptr ? mFireMode->GetShotCount() - mBurstStartShots : 0;
    // With 40 noted at the start and a length of 4, a counter of 43 goes on and 44 ends the burst.
    // An empty clip ends it early, as does a counter that has fallen below the noted value.
    if (fired >= 0 && fired < mBurstLength && mFireMode != nullptr && mFireMode->GetClip() > 0)
    {
        return true;
    }
    CountBurst();
    return false;
}

int32_t AIWeaponInterfaceZor::GetWeaponSlot() const
{
    if (mActor == nullptr || mFireMode == nullptr)
    {
        return -1;
    }
    const WeaponFunctionService* mode = mFireMode;
    for (int32_t slot = 0; slot < mActor->GetWeaponCount(); ++slot)
    {
        WeaponInstanceService* weapon = mActor->GetWeapon(slot);
        // An empty slot is skipped but still numbered, so the result stays a valid index into the
        // actor's weapon list.
        for (int i = 0; weapon != nullptr && i < weapon->GetFireModeCount(); ++i)
        {
            if (weapon->GetFireMode(i) == mode)
            {
                return slot;
            }
        }
    }
    return -1;
}
