/*
 * Makes a projectile home in by rewriting its flight velocity ahead of the plain flight step.
 * OnInit samples the speed and creates the two sounds from the resource; FlightStep then searches
 * the database for a dot, passes the result to UpdateBeep and rotates the velocity. No target is
 * stored between steps: this class carries over just the speed, the beep timer and the sound
 * references. Explode and the destructor both release the sounds through DropSound, which does
 * nothing for a reference already cleared.
 */
#include "weapons/projectiles/GuidedProjectile.h"

#include "base/containers/Array.h"
#include "base/math/Quaternion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/WorldNode.h"
#include "entity/movers/SlideMovement.h"
#include "entity/services/GameSystemService.h"
#include "sound/HwSoundDevice.h"
#include "sound/SoundInstance.h"
#include "sound/SoundResource.h"
#include "weapons/devices/LaserDot.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

// Falls back to full volume, 1.0, when there is no game service, so callers need no check of their
// own.
float EffectsVolume()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetEffectsVolume() : 1.0f;
}

// A voice counts as playing from the start request until the device says it has ended.
bool IsVoicePlaying(const HwSoundInstance& voice)
{
    return voice.mState == HwSoundInstance::StartRequested ||
           (voice.mVoice != 0 && GetSoundDevice().IsPlaying(voice.mVoice));
}

} // namespace

DROVMARK_DEFINE_CLASS(GuidedProjectileResource, ProjectileResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Flying", SoundResource, DROVMARK_MEMBER(mFlying));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("BeepingSound", SoundResource, DROVMARK_MEMBER(mBeepingSound));
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    // The defaults 60 and 30 also stand in the header's member initialisers and in OnInit's
    // fallbacks, so a change has to reach all three places.
    DROVMARK_FLOAT_ATTRIBUTE("ViewConeAngle", mViewConeAngle, 60.0f);
    DROVMARK_FLOAT_ATTRIBUTE("MaxTurnSpeed", mMaxTurnSpeed, 30.0f);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

GuidedProjectileResource::GuidedProjectileResource() = default;

GuidedProjectileResource::~GuidedProjectileResource()
{
    mBeepingSound = nullptr;
    mFlying = nullptr;
}

CoreObject* GuidedProjectileResource::CreateInstance(ObjectDatabase* database, bool add)
{
    return CreateProjectile(&GuidedProjectileInstance::StaticClassDescriptor, database, add);
}

void GuidedProjectileResource::RequestStreaming(StreamingRequest* request)
{
    ProjectileResource::RequestStreaming(request);
    if (request == nullptr)
    {
        return;
    }
    if (mFlying)
    {
        request->Submit(mFlying.Get());
    }
    if (mBeepingSound)
    {
        request->Submit(mBeepingSound.Get());
    }
}

void GuidedProjectileResource::OnInit(MsgInit& message)
{
    ProjectileResource::OnInit(message);
    (void)CheckFiniteSetting("ViewConeAngle", mViewConeAngle, 60.0f);
    (void)CheckFiniteSetting("MaxTurnSpeed", mMaxTurnSpeed, 30.0f);
}

DROVMARK_DEFINE_CLASS(GuidedProjectileInstance, ProjectileInstance)
{
    DROVMARK_CLASS_FLAGS(2);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Flying", SoundInstance, DROVMARK_ACCESSORS(GetFlying, SetFlying));
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Beeping", SoundInstance, DROVMARK_ACCESSORS(GetBeeping, SetBeeping));
}

GuidedProjectileInstance::GuidedProjectileInstance() = default;

GuidedProjectileInstance::~GuidedProjectileInstance()
{
    DropSound(mBeeping, true);
    DropSound(mFlying, false);
}

void GuidedProjectileInstance::SetFlying(SoundInstance* const& sound, int)
{
    mFlying.Reset(sound);
}

void GuidedProjectileInstance::SetBeeping(SoundInstance* const& sound, int)
{
    mBeeping.Reset(sound);
}

// Null both without a resource and for a resource of another class. Callers then skip sounds and
// steering, which leaves the parent's behaviour.
GuidedProjectileResource* GuidedProjectileInstance::GetGuidedResource() const
{
    ProjectileResource* resource = mResource.Get();
    return resource != nullptr ? RttiCast<GuidedProjectileResource>(resource) : nullptr;
}

void GuidedProjectileInstance::OnInit(MsgInit& message)
{
    ProjectileInstance::OnInit(message);
    // Steering scales the velocity back to this length on every turn, so a different speed set
    // after init lasts only until the next step with a target.
    mSpeed = mFlightVelocity.Length();
    GuidedProjectileResource* resource = GetGuidedResource();
    if (resource == nullptr)
    {
        return;
    }
    ObjectDatabase* database = gGlobalContext.mDatabase;
    // A sound already present, for instance one set through the "Flying" attribute, is kept, and a
    // repeated init creates no second one.
    if (resource->mFlying && !mFlying)
    {
        AddToDatabaseCallback callback(database);
        mFlying.Reset(
            RttiCast<SoundInstance>(ClassRegistry::CreateObject(&SoundInstance::StaticClassDescriptor, callback)));
        if (SoundInstance* flying = mFlying.Get())
        {
            flying->SetMode(SoundInstance::k3DPositional);
            flying->SetResource(resource->mFlying.Get());
            (void)flying->SetHierarchyParent(this);
            flying->SetVolumeFactor(EffectsVolume());
            (void)flying->Play(0);
        }
    }
    // Created here but not started: UpdateBeep sets its volume and plays it once there is a
    // target.
    if (resource->mBeepingSound && !mBeeping)
    {
        CoreObject* object = resource->mBeepingSound->CreateInstance(database, true);
        mBeeping.Reset(object != nullptr ? RttiCast<SoundInstance>(object) : nullptr);
        if (SoundInstance* beeping = mBeeping.Get())
        {
            beeping->SetMode(SoundInstance::k3DPositional);
            (void)beeping->SetHierarchyParent(this);
        }
    }
}

// Scans all laser dots on each call. The direction must have unit length because its dot product
// with the normalised offset is compared directly with a cosine.
WorldNode* GuidedProjectileInstance::FindTarget(const Vector3& direction, float coneCosine) const
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return nullptr;
    }
    Array<CoreObject*> dots;
    database->FindAllObjectsOfClass(&LaserDot::StaticClassDescriptor, dots);
    const Vector3 position = GetPosition();
    WorldNode* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (CoreObject* object : dots)
    {
        auto* dot = RttiCast<WorldNode>(object);
        if (dot == nullptr || !dot->IsVisible())
        {
            continue;
        }
        const Vector3 offset = dot->GetWorldTransform().GetTranslation() - position;
        const float distance = offset.Length();
        // This also keeps the division by the distance below away from zero.
        if (distance < kMinTargetDistance)
        {
            continue;
        }
        // A larger cosine means a smaller angle. For a 60 degree cone the limit is cos 30 = 0.866:
        // a dot 20 degrees off gives 0.94 and passes, one 40 degrees off gives 0.77 and is
        // skipped, as is one exactly on the edge.
        if (Vector3::Dot(direction, offset * (1.0f / distance)) <= coneCosine)
        {
            continue;
        }
        // Strictly nearer only: of equally near dots the first found stays.
        if (nearest == nullptr || distance < nearestDistance)
        {
            nearest = dot;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// At 20 units the result is 0.05 * 10 = 0.5 s. At 11 units 0.05 s is raised to 0.1 s, and from 30
// units on it stays at 1.0 s.
float GuidedProjectileInstance::BeepInterval(float distance)
{
    return std::clamp(kBeepSecondsPerUnit * std::max(0.0f, distance - kBeepFreeDistance), kMinBeepInterval,
                      kMaxBeepInterval);
}

void GuidedProjectileInstance::UpdateBeep(bool locked, float distance, float dt)
{
    SoundInstance* beeping = mBeeping.Get();
    if (beeping == nullptr)
    {
        return;
    }
    // Losing the target only mutes a beep that is still sounding. The timer restarts at 0.1 s, so
    // a regained target must be held longer than that before the next beep; a target found on the
    // very first step beeps at once, because the timer starts at 0.
    if (!locked)
    {
        mBeepTimer = kMinBeepInterval;
        beeping->SetVolumeFactor(0.0f);
        return;
    }
    mBeepTimer -= dt;
    beeping->SetVolumeFactor(EffectsVolume());
    if (mBeepTimer >= 0.0f)
    {
        return;
    }
    // The interval is a minimum gap. While the last beep still sounds the timer keeps falling
    // below zero, and the next beep starts on the first step with a target after it ends.
    if (IsVoicePlaying(beeping->mVoice))
    {
        return;
    }
    // An ended voice still has a nonzero handle, which is released before Play starts the sound
    // again.
    if (beeping->mVoice.mVoice != 0)
    {
        beeping->mVoice.Release();
    }
    mBeepTimer = BeepInterval(distance);
    (void)beeping->Play(0);
}

void GuidedProjectileInstance::FlightStep(float dt)
{
    GuidedProjectileResource* resource = GetGuidedResource();
    if (resource != nullptr && mHealth > 0.0f && dt > 0.0f && mMoving)
    {
        // The setting is the full opening angle, so half of it goes into the cosine.
        const float coneCosine = std::cos(resource->mViewConeAngle * kDegreesToRadians * 0.5f);
        Vector3 direction = mFlightVelocity;
        const float speed = direction.Length();
        WorldNode* target = nullptr;
        Vector3 toTarget;
        float distance = 0.0f;
        // A zero velocity has no direction to search along and cannot be normalised; the step then
        // counts as having no target.
        if (speed > 0.0f)
        {
            direction = direction * (1.0f / speed);
            target = FindTarget(direction, coneCosine);
        }
        if (target != nullptr)
        {
            toTarget = target->GetWorldTransform().GetTranslation() - GetPosition();
            distance = toTarget.Length();
        }
        // Called without a target too, since that call is what mutes the beep.
        UpdateBeep(target != nullptr, distance, dt);
        if (target != nullptr)
        {
            Vector3 axis;
            const float angle = AngleAxisBetween(direction, toTarget, axis);
            // The direction closes the fraction dt of the angle each step, never faster than the resource's turn
            // rate (degrees per second).
            const float limit = std::max(resource->mMaxTurnSpeed, 0.0f) * kDegreesToRadians * dt;
            Quaternion turn;
            // With a dot 20 degrees off and dt 0.05 the wanted turn is 1 degree and the default
            // limit 1.5, so 1 is used. Angles inside the default cone stay below 30 degrees, so
            // the limit takes effect only when the turn speed is set below half the cone angle.
            turn.FromAxisAngle(axis, std::min(angle * dt, limit));
            Quaternion::Rotate(direction, turn, direction);
            mFlightVelocity = direction * mSpeed;
        }
    }
    // Runs last, and in every case, so the parent's step starts from the velocity already turned.
    ProjectileInstance::FlightStep(dt);
}

void GuidedProjectileInstance::DropSound(Counted<SoundInstance>& sound, bool detach)
{
    SoundInstance* instance = sound.Get();
    if (instance == nullptr)
    {
        return;
    }
    if (detach)
    {
        (void)instance->SetHierarchyParent(nullptr);
    }
    (void)instance->mVoice.Stop();
    ObjectDatabase* database = gGlobalContext.mDatabase;
    // The sound is removed only if the database still holds it and is not in the middle of
    // clearing its objects.
    if (database != nullptr && !database->IsClearing() && database->Contains(instance))
    {
        database->RemoveObject(instance);
    }
    // Cleared last because the lines above still work through the plain pointer.
    sound = nullptr;
}

void GuidedProjectileInstance::Explode(int32_t surface)
{
    DropSound(mFlying, false);
    DropSound(mBeeping, true);
    ProjectileInstance::Explode(surface);
}
