// The parts of a shot that trace and hand bullets over: the frame a shot leaves from, the bullets, and the artillery's
// target search.

#include "weapons/WeaponFunctionInstance.h"

#include "base/math/Random.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "weapons/WeaponFunctionInstanceShots.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/ShotTrace.h"

#include <algorithm>
#include <cmath>

using namespace fire_mode_shots;

// Works out where a shot leaves from, hands its bullets to BulletTrails and tests whether
// artillery can reach an aimed point. ComputeShotFrame starts from mBulletOriginFrame and, for an
// actor whose resource checks penetration, traces from the eye to the muzzle, so that a muzzle
// poked through an obstacle does not fire from beyond it. FireBullets works on a copy of the frame
// it is given and steps mTracerCountdown once per call, however many bullets leave.
// FindArtilleryTarget answers through its return code and two output points.
Matrix4x4 WeaponFunctionInstance::ComputeShotFrame()
{
    Matrix4x4 frame = mBulletOriginFrame;
    WeaponFunctionResource* resource = mResource.Get();
    if (resource == nullptr || resource->mFireFromCamera || !resource->mCheckPenetration)
    {
        return frame;
    }
    Actor* actor = RttiCast<Actor>(mHolder);
    if (actor == nullptr)
    {
        return frame;
    }
    const ActorEyeInfo& eye = actor->GetEyeInfo();
    const Vector3 muzzle = frame.GetTranslation();
    const Vector3 toMuzzle = muzzle - eye.mPosition;
    const float distance = toMuzzle.Length();
    ShotTrace trace;
    trace.Set(eye.mPosition, NormalisedOr(toMuzzle, eye.mDirection), distance);
    trace.Trace(mHolder, kBulletEntityMask, true);
    if (trace.mHitNode != nullptr)
    {
        // The muzzle is behind an obstacle: the shot leaves from the eye, along the aim.
        RebuildAxes(frame, NormalisedOr(eye.mDirection, frame.GetRow3(kForward)));
        frame.SetRow3(kPosition, eye.mPosition);
        return frame;
    }
    if ((GetHolderFlags() & kEntityPlayer) != 0)
    {
        // A player's shot goes where the eye looks, from the muzzle.
        ShotTrace aim;
        aim.Set(eye.mPosition, eye.mDirection, resource->mRange);
        aim.Trace(mHolder, kBulletEntityMask, true);
        // Eye and muzzle stand apart, so the shot is turned towards the traced point: muzzle (1,
        // 0, 0) and hit point (0, 10, 0) give the direction (-1, 10, 0) before scaling.
        RebuildAxes(frame, NormalisedOr(aim.mHitPoint - muzzle, frame.GetRow3(kForward)));
    }
    return frame;
}

int32_t WeaponFunctionInstance::FireBullets(const Matrix4x4& shotFrame)
{
    WeaponFunctionResource* resource = mResource.Get();
    Matrix4x4 frame = shotFrame;
    // This deviation is shared by the whole shot; the cone further down scatters each bullet
    // around the deviated axis.
    DeviateFrame(frame, ComputeSpreadOffset());
    const uint32_t flags = GetHolderFlags();
    BulletLaunch launch;
    launch.mOrigin = frame.GetTranslation();
    launch.mRange = resource->mRange;
    launch.mSpeed = resource->mSpeed;
    launch.mDamage = resource->GetDamage(flags);
    launch.mArmourDamage = resource->GetArmorPiercingDamage(flags);
    launch.mAmmoType = resource->mAmmoType;
    launch.mWeaponType = resource->mWeaponType;
    launch.mTracerColour = Colour(0xFFFFFFFFu);
    launch.mTracerScale = resource->mTracerScale;
    launch.mShooter.Reset(mHolder);
    launch.mEntityMask = mBulletEntityMask;
    launch.mWorldTest = mBulletWorldTest != 0;
    launch.mPassCounter = resource->mPassCounter;
    if (resource->mTracerFrequency >= 1 && mTracerCountdown == 0)
    {
        launch.mIsTracer = true;
        launch.mTracerStart = GetMuzzlePoint();
        launch.mTracerColour = resource->mTracerColour;
        // With a frequency of 3 the countdown is set to 3 and drops at once to 2, then 1, then 0,
        // so every third shot is a tracer.
        mTracerCountdown = resource->mTracerFrequency;
    }
    mTracerCountdown -= 1;
    const int32_t count = MultiShotCount(*resource, *mClipCounter);
    if (count < 1)
    {
        return 0;
    }
    const float halfCone = resource->mMultiShotAngle * 0.5f * kDegreesToRadians;
    for (int32_t i = 0; i < count; ++i)
    {
        Vector3 direction = frame.GetRow3(kForward);
        if (count >= 2)
        {
            // d is the angle away from the axis, a the turn around it. An mMultiShotAngle of 10
            // degrees limits d to 5 degrees, as the resource gives the full cone.
            const float d = RandomFloat() * halfCone;
            const float a = RandomFloat() * kTwoPi;
            direction = ConeDeviation(frame, direction, a, d);
        }
        launch.mDirection = NormalisedOr(direction, frame.GetRow3(kForward));
        BulletTrails::AddBullet(launch);
    }
    return resource->mMultiShotAsOne ? 1 : count;
}

int32_t WeaponFunctionInstance::FindArtilleryTarget(const Matrix4x4& frame, Vector3& target, Vector3& sky)
{
    Vector3 direction = frame.GetRow3(kForward);
    if (direction.LengthSquared() >= 1e-12f)
    {
        direction.Normalise();
    }
    const Vector3 origin = frame.GetTranslation();
    target = origin + direction * kArtilleryRange;
    sky = target + kWorldUp * kArtillerySkyHeight;
    ShotTrace trace;
    trace.Set(origin, direction, kArtilleryRange);
    trace.Trace(mHolder, kTargetEntityMask, true);
    if (trace.mHitNode == nullptr)
    {
        return 1;
    }
    target = trace.mHitPoint;
    sky = target + kWorldUp * kArtillerySkyHeight;
    // An entity hit is reduced to null, so two entity hits pass the node comparison and only the
    // depth check below separates them.
    WorldNode* const targetNode = trace.IsEntityHit() ? nullptr : trace.mHitNode;
    ShotTrace down;
    down.Set(sky, -kWorldUp, kArtilleryProbeLength);
    down.Trace(mHolder, kTargetEntityMask, true);
    WorldNode* const downNode = down.IsEntityHit() ? nullptr : down.mHitNode;
    if (downNode != targetNode)
    {
        return 2;
    }
    // Zero when the downward trace ends exactly at the target; a hit 5 units above it gives -5,
    // and squaring treats too high and too low alike.
    const float off = down.mLength - kArtillerySkyHeight;
    return off * off > kArtilleryToleranceSquared ? 2 : 0;
}
