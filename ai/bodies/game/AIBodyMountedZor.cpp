/*
 * Provides the bodies of emplaced guns, turrets and APCs. The turret and the APC only choose their
 * facets, while the emplaced gun mixes answers from its gun and its actor. Its aim ranges are
 * gathered once, in SetActor, and handed out later by GetRanges, so the gun has to be known before
 * SetActor is called.
 */
#include "ai/bodies/game/AIBodyMountedZor.h"

#include "entity/actor/Actor.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/vehicles/EmplacedGun.h"

#include <algorithm>

DROVMARK_DEFINE_CLASS(AIBodyEmplacedGun, AIBodyZor) {}

DROVMARK_DEFINE_CLASS(AIBodyTurretZor, AIBodyZor) {}

DROVMARK_DEFINE_CLASS(AIBodyAPCZor, AIBodyZor) {}

AIBodyEmplacedGun::AIBodyEmplacedGun() : mWeapons(*this), mLook(*this) {}

void AIBodyEmplacedGun::SetActor(Actor* actor)
{
    // Starting over keeps the limits of an earlier gun out of the new union.
    mHeadingRange = FloatRange();
    mPitchRange = FloatRange();
    mAimsByTurning = false;
    if (mGun != nullptr)
    {
        // The weapons' limits are held in radians already; starting at {0, 0} the union always holds 0.
        for (int index = 0; index < mGun->GetWeaponCount(); ++index)
        {
            WeaponInstanceService* weapon = mGun->GetWeapon(index);
            if (weapon == nullptr)
            {
                continue;
            }
            const WeaponAimLimits& limits = weapon->GetAimLimits();
            // Weapons limited to -0.5..0.2 and 0.4..0.9 together give -0.5..0.9; the gap between
            // them counts as reachable too.
            mHeadingRange.mMinimum = std::min(mHeadingRange.mMinimum, limits.mHeadingRange[0]);
            mHeadingRange.mMaximum = std::max(mHeadingRange.mMaximum, limits.mHeadingRange[1]);
            mPitchRange.mMinimum = std::min(mPitchRange.mMinimum, limits.mPitchRange[0]);
            mPitchRange.mMaximum = std::max(mPitchRange.mMaximum, limits.mPitchRange[1]);
        }
    }
    // The base class gets the actor last, when the new ranges are already in place.
    AIBodyZor::SetActor(actor);
}

Vector3 AIBodyEmplacedGun::GetPosition() const
{
    // The position is the gun's even when there is an actor, whereas the heading prefers the
    // actor's yaw.
    return mGun != nullptr ? mGun->GetPosition() : Vector3();
}

float AIBodyEmplacedGun::GetHeading() const
{
    if (mActor != nullptr)
    {
        return mActor->GetYaw();
    }
    return mGun != nullptr ? mGun->GetYaw() : 0.0f;
}

AIObjectRef AIBodyEmplacedGun::GetObjectRef() const
{
    return mActor != nullptr ? mActor->GetAIObjectRef() : AIObjectRef();
}

void AIBodyEmplacedGun::GetRanges(FloatRange& heading, FloatRange& pitch) const
{
    // A gun that aims by turning has no heading range of its own, as the whole actor turns; the
    // pitch range still applies.
    heading = mAimsByTurning ? FloatRange() : mHeadingRange;
    pitch = mPitchRange;
}

float AIBodyEmplacedGun::GunWeapons::GetMaxAimHeadingSpeed() const
{
    Actor* actor = GetActor();
    if (actor != nullptr && mGunBody.AimsByTurning())
    {
        // The heading then changes with the actor's turning, so its turn speed is the limit that
        // counts.
        return actor->GetMaxTurnSpeed();
    }
    return AIWeaponFacetZor::GetMaxAimHeadingSpeed();
}

AIBodyTurretZor::AIBodyTurretZor() : mWeapons(*this), mLook(*this) {}

// As a driving body it arrives by the base class's test, not the flying one.
AIBodyAPCZor::AIBodyAPCZor() : mWeapons(*this), mMove(*this, AIMoveFacetZor::kDriving), mLook(*this) {}
