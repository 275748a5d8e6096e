/*
 * Drops an artillery shell on a target by working backwards from the landing point to a start
 * position and velocity, then runs its collisions and sounds frame by frame. FireAt must come
 * before MsgInit, because OnInit derives the fuse from the flight time that FireAt stores. A
 * health of 0 marks a shell as spent, and both OnInit and Update leave such a shell alone.
 */
#include "weapons/projectiles/TargetedProjectile.h"

#include "base/math/Box.h"
#include "base/math/Random.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/CollisionInterface.h"
#include "sound/SoundResource.h"

#include <cmath>

namespace
{

constexpr float kTwoPi = 6.28318530717958647692f;

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

DROVMARK_DEFINE_CLASS(TargetedProjectileResource, ProjectileResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Firing", SoundResource, DROVMARK_MEMBER(mFiring));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Incoming", SoundResource, DROVMARK_MEMBER(mIncoming));
    DROVMARK_ATTRIBUTE_CATEGORY("SfxTimers");
    DROVMARK_FLOAT_ATTRIBUTE("BeforeImpactTime", mBeforeImpactTime, FLT_MAX);
}

TargetedProjectileResource::TargetedProjectileResource() = default;
TargetedProjectileResource::~TargetedProjectileResource() = default;

CoreObject* TargetedProjectileResource::CreateInstance(ObjectDatabase* database, bool add)
{
    return CreateProjectile(&TargetedProjectileInstance::StaticClassDescriptor, database, add);
}

void TargetedProjectileResource::RequestStreaming(StreamingRequest* request)
{
    // The base call does its own null check; the one below protects the two submissions made here.
    ProjectileResource::RequestStreaming(request);
    if (request == nullptr)
    {
        return;
    }
    if (mFiring)
    {
        request->Submit(mFiring.Get());
    }
    if (mIncoming)
    {
        request->Submit(mIncoming.Get());
    }
}

DROVMARK_DEFINE_CLASS(TargetedProjectileInstance, ProjectileInstance)
{
    DROVMARK_CLASS_FLAGS(1);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

TargetedProjectileInstance::TargetedProjectileInstance() = default;
TargetedProjectileInstance::~TargetedProjectileInstance() = default;

// Null when there is no resource or it is of another projectile class, so callers have to check.
TargetedProjectileResource* TargetedProjectileInstance::GetTargetedResource() const
{
    ProjectileResource* resource = mResource.Get();
    return resource != nullptr ? RttiCast<TargetedProjectileResource>(resource) : nullptr;
}

void TargetedProjectileInstance::Discard()
{
    // Zero health is the mark that OnInit and Update look for.
    mHealth = 0.0f;
    mAlive = false;
    mMoving = false;
    mFlightVelocity = Vector3();
    SetVisible(false);
}

// Scatters the target, finds the ground there and solves the arc that ends on it. With an offset
// of (30, 0), a time of 3 and gravity -10, the shell starts 30 before the landing point at the
// same height with velocity (10, 0, 15); after 3 seconds it has risen 45 and fallen 45, so it is
// back at ground height.
bool TargetedProjectileInstance::FireAt(const Vector3& target, float dx, float dy, float time, float spread)
{
    // The flight time divides the offsets: a time of 0 or less (or anything that is no number) has no arc.
    if (!(time > 0.0f) || !std::isfinite(time) || !IsFinite(target) || !std::isfinite(dx) || !std::isfinite(dy) ||
        !std::isfinite(spread))
    {
        Discard();
        return false;
    }
    mFlightTime = time;
    // The first draw scales the distance, the second picks the angle. Both are taken even when
    // spread is 0, so each accepted call advances the shared generator equally.
    const float r1 = RandomFloat();
    const float r2 = RandomFloat();
    const Vector3 aim =
        target + Vector3(spread * r1 * std::cos(kTwoPi * r2), spread * r1 * std::sin(kTwoPi * r2), kAimHeight);

    CollisionWorld* world = CollisionWorld::GetCurrent();
    HitResultLine hit;
    const CollisionFilter filter(kGroundProbeMask);
    // The probe runs from 20 above the target to 10 below it. Having no collision world counts as
    // finding no ground.
    if (world == nullptr ||
        world->QueryLine(Segment(aim, aim - Vector3(0.0f, 0.0f, kProbeDepth)), &hit, 1, filter) <= 0)
    {
        // Nothing to land on: the shell is spent silently.
        Discard();
        // True although nothing flies: the arguments were sound, and false is kept for those that
        // were not.
        return true;
    }
    mTargetPoint = Vector3(aim.x, aim.y, hit.mPoint.z);

    const float gravity = mResource ? mResource->mGravity : -10.0f;
    const Vector3 start(mTargetPoint.x - dx, mTargetPoint.y - dy, mTargetPoint.z);
    // The height gained, vz * t + g * t * t / 2, must be 0 at the flight time, which gives vz = -g
    // * t / 2.
    mFlightVelocity = Vector3(dx / time, dy / time, -0.5f * gravity * time);
    mMoving = mFlightVelocity.LengthSquared() != 0.0f;
    // It turns along its flight in the following steps.
    SetChanged();
    (void)Teleport(start, Quaternion::Identity, true);
    // A flight of 4 seconds passes through everything for its first 3. The start is put at the
    // landing point's height, whatever the terrain is like there.
    mNoCollisionTimer = kNoCollisionShare * time;
    return true;
}

void TargetedProjectileInstance::Launch(const Vector3&, const Vector3&, const Vector3&) {}

void TargetedProjectileInstance::OnInit(MsgInit& message)
{
    if (mHealth <= 0.0f)
    {
        // Discarded by FireAt: it stays spent, unseen and silent, until the removal pass takes it.
        mAlive = false;
        return;
    }
    ProjectileInstance::OnInit(message);
    // Set after the base initialisation so that this fuse is the one that stands, and before the
    // resource check so that it does not depend on the resource's class.
    mFuseTimer = mFlightTime + kFuseMargin;
    TargetedProjectileResource* resource = GetTargetedResource();
    if (resource == nullptr)
    {
        return;
    }
    PlayOnce(resource->mFiring.Get(), GetPosition());
    // This timer counts up towards the flight time. With 2 here and a flight of 5, it gets there
    // after 3 seconds, 2 before impact.
    mIncomingTimer = resource->mBeforeImpactTime;
}

void TargetedProjectileInstance::Update(float dt)
{
    if (mHealth <= 0.0f)
    {
        return;
    }
    // Both settings are written again on every update, so the switch to colliding needs no state
    // besides the timer.
    mNoCollisionTimer -= dt;
    if (mNoCollisionTimer > 0.0f)
    {
        mCheckWorld = false;
        mEntityMask = 0;
    }
    else
    {
        mCheckWorld = true;
        mEntityMask = kCollidingEntityMask;
    }
    // A shell whose fuse has run out is stopped and marked as impacted even if it touched nothing.
    if (mFuseTimer < 0.0f)
    {
        mMoving = false;
        mImpacted = true;
    }
    TargetedProjectileResource* resource = GetTargetedResource();
    if (resource != nullptr && resource->mIncoming)
    {
        mIncomingTimer += dt;
        // Once played, the timer sits at -FLT_MAX, where adding a frame time changes nothing, so
        // this cannot pass twice.
        if (mFlightTime <= mIncomingTimer)
        {
            // Never again for this shell.
            mIncomingTimer = -FLT_MAX;
            PlayOnce(resource->mIncoming.Get(), mTargetPoint);
        }
    }
}
