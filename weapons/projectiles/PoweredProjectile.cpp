/*
 * Adds a motor to the plain projectile as a two-state machine, coasting and burning. Launch and
 * OnInit both set the coasting state and load the ignition timer, so either may run last.
 * FlightStep counts the timer down, calls Ignite once when it runs out, and from that same step on
 * lets Steer rewrite the flight velocity before the parent's step. The target point set by Launch
 * drives both the steering and the frame from FlightFrame. Explode and the destructor each release
 * the ignition particles, whichever comes first.
 */
#include "weapons/projectiles/PoweredProjectile.h"

#include "base/math/Quaternion.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/GameSoundPlayerService.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/core/EntityFlags.h"
#include "entity/movers/SlideMovement.h"
#include "sound/SoundResource.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(PoweredProjectileResource, ProjectileResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    // These defaults are repeated in the header's member initialisers and in OnInit's fallbacks,
    // and the three have to agree.
    DROVMARK_FLOAT_ATTRIBUTE("IgnitionTime", mIgnitionTime, 0.1f);
    DROVMARK_FLOAT_ATTRIBUTE("MaxSpeed", mMaxSpeed, 60.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Acceleration", mAcceleration, 10.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Render");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Ignition Particles", ParticleSystemResource,
                                          DROVMARK_MEMBER(mIgnitionParticles));
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Ignition", SoundResource, DROVMARK_MEMBER(mIgnition));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

PoweredProjectileResource::PoweredProjectileResource() = default;
PoweredProjectileResource::~PoweredProjectileResource() = default;

CoreObject* PoweredProjectileResource::CreateInstance(ObjectDatabase* database, bool add)
{
    return CreateProjectile(&PoweredProjectileInstance::StaticClassDescriptor, database, add);
}

void PoweredProjectileResource::RequestStreaming(StreamingRequest* request)
{
    ProjectileResource::RequestStreaming(request);
    if (request != nullptr && mIgnition)
    {
        request->Submit(mIgnition.Get());
    }
}

void PoweredProjectileResource::OnInit(MsgInit& message)
{
    ProjectileResource::OnInit(message);
    (void)CheckFiniteSetting("IgnitionTime", mIgnitionTime, 0.1f);
    (void)CheckNotNegativeSetting("MaxSpeed", mMaxSpeed, 60.0f);
    (void)CheckNotNegativeSetting("Acceleration", mAcceleration, 10.0f);
}

DROVMARK_DEFINE_CLASS(PoweredProjectileInstance, ProjectileInstance)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

PoweredProjectileInstance::PoweredProjectileInstance() = default;

PoweredProjectileInstance::~PoweredProjectileInstance()
{
    if (ParticleSystemInstance* particles = mIgnitionParticles.Get())
    {
        ObjectDatabase* database = gGlobalContext.mDatabase;
        // A database that is clearing itself is left alone; otherwise the particles are taken out
        // only if it still holds them.
        if (database != nullptr && !database->IsClearing() && database->Contains(particles))
        {
            database->RemoveObject(particles);
        }
    }
    mIgnitionParticles = nullptr;
}

// Null when there is no resource or it is of another class; the rocket then flies as a plain
// projectile without a motor.
PoweredProjectileResource* PoweredProjectileInstance::GetPoweredResource() const
{
    ProjectileResource* resource = mResource.Get();
    return resource != nullptr ? RttiCast<PoweredProjectileResource>(resource) : nullptr;
}

void PoweredProjectileInstance::Launch(const Vector3& position, const Vector3& velocity, const Vector3& target)
{
    // The target first: the parent's launch takes its frame from FlightFrame, which points at it.
    mTargetPoint = target;
    ProjectileInstance::Launch(position, velocity, target);
    PoweredProjectileResource* resource = GetPoweredResource();
    if (resource == nullptr)
    {
        return;
    }
    mPowered = kCoasting;
    mIgnitionTimer = resource->mIgnitionTime;
    // Particles from an earlier launch are kept, so launching again does not spawn a second set.
    if (resource->mIgnitionParticles && !mIgnitionParticles)
    {
        mIgnitionParticles.Reset(ParticleSystemInstance::Spawn(resource->mIgnitionParticles.Get(), Matrix4x4::Identity,
                                                               true, true, true, true));
        if (mIgnitionParticles)
        {
            (void)mIgnitionParticles->SetHierarchyParent(this);
        }
    }
}

void PoweredProjectileInstance::OnInit(MsgInit& message)
{
    ProjectileInstance::OnInit(message);
    PoweredProjectileResource* resource = GetPoweredResource();
    if (resource == nullptr)
    {
        return;
    }
    mIgnitionTimer = resource->mIgnitionTime;
    mPowered = kCoasting;
    // The trail belongs to the burning state, so it is switched off here after the parent's init
    // and back on in Ignite.
    if (ParticleSystemInstance* trail = mParticleTrail.Get())
    {
        trail->SetActive(false);
    }
}

Matrix4x4 PoweredProjectileInstance::FlightFrame(const Vector3& position, const Vector3& direction)
{
    Vector3 toTarget = mTargetPoint - position;
    // A zero vector cannot be normalised, hence the separate case.
    if (toTarget.LengthSquared() == 0.0f)
    {
        // At the target point itself there is nothing to point at: along the flight.
        return OrientAlong(position, direction);
    }
    toTarget.Normalise();
    return OrientAlong(position, toTarget);
}

// Does nothing unless there is a sound, a player service and an owner flagged as a player. The
// handle goes to the owner, which is how Explode can cancel the sound later.
void PoweredProjectileInstance::PlayIgnitionSound(SoundResource* sound)
{
    GameSoundPlayerService* player = GameSoundPlayerService::Get();
    if (sound == nullptr || player == nullptr || mOwner == nullptr || (mOwner->GetFlags() & kEntityPlayer) == 0)
    {
        return;
    }
    Matrix4x4 offset = Matrix4x4::Identity;
    if (const Box* bounds = mOwner->GetWorldBounds())
    {
        // Moves the sound from the owner's origin to the centre of its bounds. Bounds from (0,0,0)
        // to (2,4,2) with the owner at (1,0,1) give an offset of (0,2,0).
        offset.SetTranslation((bounds->mMin + bounds->mMax) * 0.5f - mOwner->GetPosition());
    }
    mOwner->AddSoundHandle(player->CreateInstance(mOwner, offset, sound, kIgnitionSoundGroup, true));
}

// The state changes first, which keeps FlightStep from igniting again. The trail comes on even
// when there is no ignition sound.
void PoweredProjectileInstance::Ignite()
{
    mPowered = kBurning;
    if (ParticleSystemInstance* trail = mParticleTrail.Get())
    {
        trail->SetActive(true);
    }
    if (PoweredProjectileResource* resource = GetPoweredResource())
    {
        PlayIgnitionSound(resource->mIgnition.Get());
    }
}

// The caller must have checked the resource, since it is used here without a test. The steps are:
// find a unit heading, turn it toward the target, then apply the new speed along it.
void PoweredProjectileInstance::Steer(float dt)
{
    PoweredProjectileResource* resource = GetPoweredResource();
    Vector3 toTarget = mTargetPoint - GetPosition();
    const float speed = mFlightVelocity.Length();
    Vector3 direction;
    if (speed > 0.0f)
    {
        direction = mFlightVelocity * (1.0f / speed);
    }
    else
    {
        // A rocket at rest has no heading of its own: the motor pushes it toward the target.
        direction = toTarget;
    }
    // Exactly at the target point there is no line to turn to, so the heading stays. A rocket also
    // at rest there keeps a zero direction and so a zero velocity.
    if (toTarget.LengthSquared() > 0.0f)
    {
        toTarget.Normalise();
        if (direction.LengthSquared() == 0.0f)
        {
            direction = toTarget;
        }
        else
        {
            // Needed for the start from rest, where direction is still the full offset to the
            // target; left unscaled, it would multiply the speed by the distance.
            direction.Normalise();
        }
        // Two nearly equal directions leave no well-defined axis to turn about.
        if ((toTarget - direction).LengthSquared() > kOnLineSq)
        {
            Vector3 axis;
            const float angle = AngleAxisBetween(direction, toTarget, axis);
            Quaternion turn;
            // At dt 0.01 the share is 50 * 0.01 = 0.5, half the angle left. From dt 0.02 on it is
            // 1, and the rocket lines up in one step.
            turn.FromAxisAngle(axis, angle * std::clamp(kTurnRate * dt, 0.0f, kMaxTurnShare));
            Quaternion::Rotate(direction, turn, direction);
        }
    }
    // With the defaults, 59.9 plus 10 * 0.05 gives 60.4, cut to 60. A rocket launched above the
    // greatest speed is cut to it on its first burning step. The clamp needs a greatest speed that
    // is not negative.
    const float newSpeed = std::clamp(speed + resource->mAcceleration * dt, 0.0f, resource->mMaxSpeed);
    mFlightVelocity = direction * newSpeed;
    // Sets a resting rocket moving once the motor gives it speed; the flag is never cleared here.
    mMoving = mMoving || mFlightVelocity.LengthSquared() != 0.0f;
}

void PoweredProjectileInstance::FlightStep(float dt)
{
    PoweredProjectileResource* resource = GetPoweredResource();
    if (resource != nullptr && mHealth > 0.0f && dt > 0.0f)
    {
        if (mPowered == kCoasting)
        {
            mIgnitionTimer -= dt;
            // An ignition time of zero or less ignites on the first step. Time past the ignition
            // moment is not split off: with 0.02 s left and dt 0.05, Steer still gets the full
            // 0.05.
            if (mIgnitionTimer <= 0.0f)
            {
                Ignite();
            }
        }
        if (mPowered == kBurning)
        {
            Steer(dt);
        }
    }
    ProjectileInstance::FlightStep(dt);
}

void PoweredProjectileInstance::Explode(int32_t surface)
{
    ProjectileInstance::Explode(surface);
    PoweredProjectileResource* resource = GetPoweredResource();
    // The same owner test as in PlayIgnitionSound, so a cancel goes only to an owner that could
    // have been given the sound.
    if (resource != nullptr && resource->mIgnition && mOwner != nullptr && (mOwner->GetFlags() & kEntityPlayer) != 0)
    {
        mOwner->CancelSound(resource->mIgnition.Get());
    }
    if (ParticleSystemInstance* particles = mIgnitionParticles.Get())
    {
        particles->StopEmitting(0.0f);
        ObjectDatabase* database = gGlobalContext.mDatabase;
        if (database != nullptr && !database->IsClearing() && database->Contains(particles))
        {
            database->RemoveObject(particles);
        }
        // With the reference cleared, the destructor finds no particles left to remove.
        mIgnitionParticles = nullptr;
    }
}
