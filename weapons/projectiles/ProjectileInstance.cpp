/*
 * Flies a launched projectile step by step, lets it bounce, come to rest or go off, and keeps the
 * AI informed meanwhile. Launch sets velocity and placement first; OnInit then reads them, loads
 * the timers and starts the AI signals and the trail. From there LateUpdate drives FlightStep,
 * which moves the projectile, counts the timers down and hands over to Explode or Bounce. mTrace
 * carries the last hit between these methods, and PredictImpactPoint traces into it too. Zero
 * health marks a spent projectile: stepping ends, the AI object counts it as absent, and
 * IsRemovable waits only for the trail.
 */
#include "weapons/projectiles/ProjectileInstance.h"

#include "base/math/Quaternion.h"
#include "base/system/Report.h"
#include "collision/world/CollisionInstance.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/GameSoundPlayerService.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AIStimulus.h"
#include "entity/services/ExplosionBlastService.h"
#include "mesh/static/StaticMeshResource.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/MaterialInfo.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <cfloat>
#include <cmath>
#include <numbers>

namespace
{

constexpr float kPi = 3.14159265358979323846f;
constexpr uint32_t kKindBits = 0xF0000000u;
constexpr uint32_t kFactionBits = 0x7F00u;
// Lies within kFactionBits (0x400 of 0x7F00), as SetOwner hands either this or an owner's masked
// flags to SetFactionBits.
constexpr uint32_t kHostileToAll = 0x400u;
// The projectile AI object; a projectile that has gone off is no longer one.
constexpr int32_t kStimulusType = 4;
constexpr int32_t kObjectAmmoType = 7;
// Just beyond a surface the projectile passes, and a little short of one it stops at.
constexpr float kPassBeyond = 0.01f;
// Multiplies the travel, whereas kPassBeyond is added as a length: a travel of 2 stops at 1.98,
// while a pass ends 0.01 past the hit however long the step was.
constexpr float kStopShort = 0.99f;
constexpr float kSensorLift = 0.02f;
constexpr float kBlastLift = 0.005f;
constexpr float kDangerAreaInterval = 1.0f;
// The breakable objects' class is not built yet, so it is known by name.
constexpr const char* kBreakableClass = "BreakableObject";

ProjectileInstance::StickySensorPlacer gStickySensorPlacer = nullptr;

// How the AI sees a flying projectile ("Grenade", kind 3): present while it has not gone off, everybody's danger
// (the "Enemy" faction), known to all and seen from no waypoint, as it stands at none.
class ProjectileAIObject : public AIObjectInterface
{
public:
    bool IsValid(CoreObject* object) const override { return Present(object) != nullptr; }

    int GetKind(CoreObject*) const override { return 3; }
    // Looks the faction up on each call and falls back on the base class's answer when there is no
    // manager or it finds no such faction.
    CoreObject* GetFaction(CoreObject* object) const override
    {
        AIManagerService* manager = AIManagerService::Get();
        CoreObject* enemy = manager != nullptr ? manager->FindFaction(String("Enemy")) : nullptr;
        return enemy != nullptr ? enemy : AIObjectInterface::GetFaction(object);
    }
    float GetHealth(CoreObject* object) const override { return Present(object) != nullptr ? 1.0f : 0.0f; }
    bool KnowsOf(CoreObject*, const AIObjectRef&) const override { return true; }
    bool HasConfirmed(CoreObject*, const AIObjectRef&) const override { return true; }
    bool IsPerceiving(CoreObject*, const AIObjectRef&) const override { return true; }
    int GetTargetPointCount(CoreObject*) const override { return 1; }
    Vector3 GetTargetPoint(CoreObject* object, int) const override
    {
        return GetPosition(object) + Vector3(0.0f, 0.0f, kSensorLift);
    }
    int GetPointCount(CoreObject*, int) const override { return 1; }
    Vector3 GetPoint(CoreObject* object, int, int) const override { return GetPosition(object); }
    float GetClearanceRadius(CoreObject*, int) const override { return 0.3f; }
    float GetWeaponRange(CoreObject*) const override { return 5.0f; }
    float GetOffensiveCapability(CoreObject*) const override { return 1.0f; }
    float GetDefensiveCapability(CoreObject*) const override { return 1.0f; }
    Vector3 GetPosition(CoreObject* object) const override
    {
        ProjectileInstance* projectile = Present(object);
        return projectile != nullptr ? projectile->GetPosition() : Vector3();
    }
    // Measured from +Y and growing towards -X, wrapped so that it is not negative: velocity (-1,
    // 0) gives pi/2, and (1, 0) gives -pi/2, returned as 3pi/2. A projectile that is no longer
    // present gives 0.
    float GetHeading(CoreObject* object) const override
    {
        ProjectileInstance* projectile = Present(object);
        if (projectile == nullptr)
        {
            return 0.0f;
        }
        const Vector3* velocity = projectile->GetVelocity();
        float heading = std::atan2(-velocity->x, velocity->y);
        return heading < 0.0f ? heading + 2.0f * std::numbers::pi_v<float> : heading;
    }
    Vector3 GetVelocity(CoreObject* object) const override
    {
        ProjectileInstance* projectile = Present(object);
        return projectile != nullptr ? *projectile->GetVelocity() : Vector3();
    }
    float GetSpeed(CoreObject* object) const override { return GetVelocity(object).Length(); }
    float GetHeight(CoreObject*) const override { return 0.1f; }
    float GetRadius(CoreObject*) const override { return 0.1f; }
    Vector3 GetViewPosition(CoreObject* object) const override { return GetPosition(object); }
    String GetName(CoreObject*) const override { return String("Grenade"); }
    Entity* GetEntity(CoreObject* object) const override { return Present(object); }
    // Casts directly instead of asking Present, so a spent projectile still shows its fuse. The
    // cast to int cuts the fraction off: 2.9 reads "2s".
    String GetDebugText(CoreObject* object) const override
    {
        ProjectileInstance* projectile = RttiCast<ProjectileInstance>(object);
        String text;
        if (projectile != nullptr)
        {
            text.Format("%ds", static_cast<int>(projectile->GetFuseTimer()));
        }
        return text;
    }

private:
    // The one test of presence for this class: the object must be a ProjectileInstance with health
    // left. Explode sets the health to zero, and from then on position and velocity come back as
    // plain Vector3() and the entity as null.
    static ProjectileInstance* Present(CoreObject* object)
    {
        auto* projectile = RttiCast<ProjectileInstance>(object);
        return projectile != nullptr && projectile->GetHealth() > 0.0f ? projectile : nullptr;
    }
};

// One object serves all projectiles, as it has no fields and its methods are handed the projectile
// they are asked about.
ProjectileAIObject gProjectileAIObject;

// Shared by all projectiles: GetLocalBounds hands out its address, so a change to it would resize
// every one of them.
Box gDefaultBounds(Vector3(-0.1f, -0.1f, -0.1f), Vector3(0.1f, 0.1f, 0.1f));

Quaternion RotationOf(const Matrix4x4& matrix)
{
    Quaternion rotation;
    rotation.FromMatrix4x4(matrix);
    return rotation;
}

// The X axis of a frame whose Y (or Z) axis is the direction: horizontal unless the direction is mostly vertical.
Vector3 SideAxis(const Vector3& d)
{
    Vector3 side;
    // Only y and z are compared, and either branch gives a vector at right angles to d. (0, 0, 1)
    // gives (-1, 0, 0); (1, 0, 0) takes the second branch and gives (0, 1, 0), so a direction
    // along X does not end as a zero vector. A zero direction has no side axis.
    if (std::fabs(d.z) > std::fabs(d.y))
    {
        side = Vector3(-d.z, 0.0f, d.x);
    }
    else
    {
        side = Vector3(-d.y, d.x, 0.0f);
    }
    side.Normalise();
    return side;
}

} // namespace

DROVMARK_DEFINE_CLASS(ProjectileInstance, Entity)
{
    DROVMARK_CLASS_FLAGS(2);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("Instances");
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("ParticleTrail", ParticleSystemInstance,
                                        DROVMARK_ACCESSORS(GetParticleTrail, SetParticleTrail));
}

ProjectileInstance::ProjectileInstance() : mWaterHeight(FLT_MAX)
{
    // The kind bits are cleared before the new kind is set, or those the base constructor left
    // would mix with it.
    mEntityFlags = (mEntityFlags & ~kKindBits) | kEntityObject;
}

// The trail is a database object of its own, so it is taken out explicitly. mParticleTrail keeps
// its count until after the removal, which holds the trail alive during the call. While the
// database is being cleared it is left alone.
ProjectileInstance::~ProjectileInstance()
{
    StopAISignals();
    mBounceHit.reset();
    if (ParticleSystemInstance* trail = mParticleTrail.Get())
    {
        ObjectDatabase* database = gGlobalContext.mDatabase;
        if (database != nullptr && !database->IsClearing() && database->Contains(trail))
        {
            database->RemoveObject(trail);
        }
    }
    mParticleTrail = nullptr;
    mRestingOn = nullptr;
    mResource = nullptr;
}

void ProjectileInstance::SetResource(ProjectileResource* resource)
{
    mResource.Reset(resource);
}

void ProjectileInstance::SetParticleTrail(ParticleSystemInstance* const& trail, int)
{
    mParticleTrail.Reset(trail);
}

void ProjectileInstance::SetOwner(Entity* owner)
{
    mOwner = owner;
    // The faction is copied from the owner's flags at this moment; a later change of the owner's
    // faction does not reach a projectile already in flight.
    SetFactionBits(owner != nullptr ? (owner->GetFlags() & kFactionBits) : kHostileToAll);
}

void ProjectileInstance::SetFuse(float fuseTime, float safetyTime)
{
    mFuseTimer = fuseTime;
    mSafetyTimer = safetyTime;
}

void ProjectileInstance::SetStickySensorPlacer(StickySensorPlacer placer)
{
    gStickySensorPlacer = placer;
}

// The direction must have unit length, since it becomes row 1 unchanged and also scales row 2
// through the cross product. Flight along (0, 1, 0) gives side (-1, 0, 0) and a third axis of (0,
// 0, -1).
Matrix4x4 ProjectileInstance::OrientAlong(const Vector3& position, const Vector3& direction)
{
    Matrix4x4 frame = Matrix4x4::Identity;
    const Vector3 side = SideAxis(direction);
    frame.SetRow3(0, side);
    frame.SetRow3(1, direction);
    frame.SetRow3(2, Vector3::Cross(side, direction));
    frame.SetRow3(3, position);
    return frame;
}

Matrix4x4 ProjectileInstance::FlightFrame(const Vector3& position, const Vector3& direction)
{
    return OrientAlong(position, direction);
}

// Has to run before the init message, because OnInit takes the movement state and the first AI
// stimulus from the velocity and position stored here.
void ProjectileInstance::Launch(const Vector3& position, const Vector3& velocity, const Vector3& target)
{
    (void)target;
    mFlightVelocity = velocity;
    mMoving = velocity.LengthSquared() != 0.0f;
    Matrix4x4 frame = Matrix4x4::Identity;
    if (mMoving)
    {
        // Normalised on a copy, so mFlightVelocity keeps its speed.
        Vector3 direction = velocity;
        direction.Normalise();
        frame = FlightFrame(position, direction);
    }
    // A zero velocity has no direction to point along: the projectile keeps the orientation it has.
    SetChanged();
    (void)Teleport(position, mMoving ? RotationOf(frame) : GetRotation(), true);
}

void ProjectileInstance::OnInit(MsgInit&)
{
    InitPlacement();
    ProjectileResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        // Nothing tells it how to fly or go off: it is spent at once, and the entity manager removes it.
        mHealth = 0.0f;
        mMoving = false;
        mAlive = false;
        return;
    }
    // Overwrites whatever SetFuse stored earlier, so a fire mode's own fuse has to be set after
    // the init message.
    mFuseTimer = resource->mFuseTimer;
    mSafetyTimer = resource->mSafetyTimer;
    // Without a launch velocity the projectile starts at rest and just waits for its timers.
    mMoving = mFlightVelocity.LengthSquared() != 0.0f;
    mImpacted = false;
    SetVisible(true);
    // Set before the stimulus is posted, because the stimulus carries this reference.
    mAIRef.Set(&gProjectileAIObject, this);
    if (AIManagerService* ai = AIManagerService::Get())
    {
        // The returned record is kept so that FlightStep can move it along with the projectile and
        // StopAISignals can end it.
        mAIStimulus = ai->PostStimulusKind1(GetPosition(), mFlightVelocity, mAIRef, kStimulusType, kStimulusType,
                                            AIStimulus::kFlagSecond | AIStimulus::kFlagThird, -1.0f, 1.0f, 1.0f);
        mDangerAreaTimer = kDangerAreaInterval;
    }
    // A trail already assigned through SetParticleTrail is kept, and no second one is spawned.
    if (resource->mTrail && !mParticleTrail)
    {
        mParticleTrail.Reset(
            ParticleSystemInstance::Spawn(resource->mTrail.Get(), Matrix4x4::Identity, true, true, true, true));
        if (mParticleTrail)
        {
            (void)mParticleTrail->SetHierarchyParent(this);
        }
    }
}

// The order matters: move first, then count the timers, then decide on the explosion, and only
// then bounce. An impact that sets the projectile off is therefore not reflected and queues no
// bounce damage.
void ProjectileInstance::FlightStep(float dt)
{
    // Written as !(dt > 0) so that a NaN time step is turned away together with zero and negative
    // ones.
    if (mHealth <= 0.0f || !(dt > 0.0f))
    {
        return;
    }
    ProjectileResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        mHealth = 0.0f;
        mAlive = false;
        return;
    }
    bool pass = false;
    if (mMoving)
    {
        // Gravity is added with its own sign, and Z points up, so a projectile falls when the
        // resource's value is negative. The velocity changes before the step is taken and thus
        // already counts in it.
        mFlightVelocity.z += dt * resource->mGravity;
        const Vector3 step = mFlightVelocity * dt;
        const float stepSq = step.LengthSquared();
        // A length below 0.001 is skipped, for instance a speed under 0.1 at a dt of 0.01. This
        // also keeps the division by length away from zero. The timers below still run.
        if (stepSq >= kMinStepSq)
        {
            const Vector3 position = GetPosition();
            const float length = std::sqrt(stepSq);
            (void)mTrace.Set(position, step * (1.0f / length), length);
            mTrace.Trace(mOwner, mEntityMask, mCheckWorld);
            if (mTrace.IsWorldHit())
            {
                mLastSurface = mTrace.mSurfaceId;
                const ZorMaterialInfoResource* material =
                    ZorMaterialInfoResource::FindByType(uint16_t(mTrace.mSurfaceId));
                if (material != nullptr)
                {
                    // Passing a surface needs fuse time left as well as a material that does not
                    // block; with no material found, the surface stops the projectile.
                    pass = mFuseTimer > 0.0f && !material->BlocksProjectiles();
                    if (material->IsWater())
                    {
                        pass = true;
                        // Together these two mark the projectile as under water. Explode reads
                        // them to lift its effect to the surface.
                        mWaterHeight = mTrace.mHitPoint.z;
                        mWaterSurface = mLastSurface;
                        // Halved at each crossing of a water surface, on the way in as well as
                        // out; the present step keeps its length, and the loss shows from the next
                        // one.
                        mFlightVelocity = mFlightVelocity * 0.5f;
                    }
                }
                mImpacted = !pass;
            }
            if (mTrace.IsEntityHit())
            {
                mImpacted = true;
                mLastSurface = mTrace.mSurfaceId;
            }
            Vector3 next = position;
            if (pass)
            {
                // Ends past the surface, so that the next trace does not start on it and hit it
                // again.
                next = mTrace.mHitPoint + mTrace.mDirection * kPassBeyond;
            }
            else
            {
                const Vector3 travel = mTrace.mHitPoint - position;
                if (travel.LengthSquared() > kMinStepSq)
                {
                    // Staying on the near side keeps the surface ahead of the next trace. If the
                    // hit lies within 0.001 of the start, the projectile stays where it is.
                    next = position + travel * kStopShort;
                }
            }
            // Rising out of the water clears the state: with the surface at z = 2, a next.z of
            // 2.01 resets it, while 1.99 leaves it set. FLT_MAX stands for no water, as no height
            // exceeds it.
            if (next.z > mWaterHeight)
            {
                mWaterSurface = -1;
                mWaterHeight = FLT_MAX;
            }
            Matrix4x4 frame;
            if (resource->mOrientateOnMoveVector)
            {
                frame = FlightFrame(next, mTrace.mDirection);
            }
            else
            {
                Matrix4x4 turn;
                // Tumbles by time, not by speed: one full turn a second about Z and a quarter turn
                // about Y, so a dt of 0.05 gives -18 and 4.5 degrees.
                turn.SetRotationZ(-2.0f * kPi * dt);
                Matrix4x4 tilt;
                tilt.SetRotationY(kPi * 0.5f * dt);
                Matrix4x4 current = mLocalTransform;
                current.SetRow3(3, Vector3());
                frame = Matrix4x4::Multiply(current, Matrix4x4::Multiply(turn, tilt));
                frame.SetRow3(3, next);
            }
            SetChanged();
            (void)Teleport(next, RotationOf(frame), true);
        }
    }
    else if (CollisionInstance* under = mRestingOn.Get())
    {
        // Follows only the translation of what it lies on, not its rotation. The reference
        // position is renewed at the end of each resting step, so this is the movement since the
        // last step: a lift at z = 1, 1.2, 1.5 yields 0.2 and then 0.3.
        const Vector3 moved = under->GetWorldTransform().GetTranslation() - mRestingOnPosition;
        SetChanged();
        (void)Teleport(GetPosition() + moved, GetRotation(), true);
    }

    mSafetyTimer -= dt;
    mFuseTimer -= dt;
    // The fuse alone is enough; an impact also needs the safety time to have run out. A resting
    // projectile keeps mImpacted set, so one that lands 0.5 s before its safety ends goes off when
    // those 0.5 s are over.
    if (mFuseTimer <= 0.0f || (resource->mExplodeOnImpact && mSafetyTimer <= 0.0f && mImpacted && !pass))
    {
        // Explode places its effect or its sensor at this point, so it must be set before the
        // call.
        mLastImpactPoint = GetPosition();
        Explode(mLastSurface);
        return;
    }

    if (mMoving)
    {
        if (mImpacted)
        {
            Bounce(pass);
        }
        if (mAIStimulus != nullptr)
        {
            // Done after Bounce, so that the AI gets the reflected velocity and not the one that
            // led into the surface.
            mAIStimulus->mPosition = GetPosition();
            mAIStimulus->mVelocity = mFlightVelocity;
        }
    }
    // A bounce of this step may have brought it to rest: it lies on what it hit last.
    if (!mMoving && mTrace.IsWorldHit())
    {
        // At rest no new trace is made, so this finds the same node each step and renews the
        // reference position. If the node is no CollisionInstance, nothing new is ridden.
        if (auto* under = RttiCast<CollisionInstance>(mTrace.mHitNode))
        {
            mRestingOn.Reset(under);
            mRestingOnPosition = under->GetWorldTransform().GetTranslation();
        }
    }
}

// Reflects and damps the velocity from the hit in mTrace, then decides whether the projectile goes
// on. The AI stimulus is posted first, and for a pass-through it is all that happens.
void ProjectileInstance::Bounce(bool passThrough)
{
    ProjectileResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return;
    }
    if (AIManagerService* ai = AIManagerService::Get())
    {
        (void)ai->PostStimulusKind2(mTrace.mHitPoint, mAIRef, kStimulusType, kStimulusType, AIStimulus::kFlagSecond,
                                    0.0f, 1.0f, 3.0f, 5.0f);
    }
    if (passThrough)
    {
        return;
    }
    // Taken before mLastImpactPoint is overwritten at the end, as it compares this bounce with the
    // previous one.
    const float distanceSq = (mLastImpactPoint - mTrace.mHitPoint).LengthSquared();
    const Vector3 n = mTrace.mHitNormal;
    // Turns round the part of the velocity along the normal: (3, 0, -4) on a floor with normal (0,
    // 0, 1) has a dot product of -4 and becomes (3, 0, 4).
    mFlightVelocity = mFlightVelocity - n * (2.0f * Vector3::Dot(mFlightVelocity, n));
    // Runs from 0 on a floor through 0.5 on a wall to 1 on a ceiling. It blends the slope factors,
    // and their result blends the bounce factors. With slope factors (0, 1) and bounce factors
    // (0.6, 0.2), a floor keeps 0.6 of the speed and a wall 0.4.
    const float t = (1.0f - n.z) * 0.5f;
    const float s = resource->mSlopeFactor.x + (resource->mSlopeFactor.y - resource->mSlopeFactor.x) * t;
    const float f = resource->mBounceFactor.x + (resource->mBounceFactor.y - resource->mBounceFactor.x) * s;
    mFlightVelocity = mFlightVelocity * f;
    PlayOnce(resource->mBounceSound.Get(), mTrace.mHitPoint);

    if (mTrace.IsEntityHit())
    {
        // Set regardless of the distance to the last bounce, so a projectile does not come to rest
        // on an entity.
        mMoving = true;
        mImpacted = false;
        auto* victim = RttiCast<Entity>(mTrace.mHitNode);
        // An entity is hurt once by a run of bounces; bouncing off another entity lets it be hurt again.
        if (victim != nullptr && !(mBounceHit && mBounceHit->mVictim.Get() == victim))
        {
            // The hit stays allocated because its victim is the memory of who was hurt last. Hits
            // on A, a wall and A again hurt A once; A, B and A hurt A twice.
            if (!mBounceHit)
            {
                mBounceHit = std::make_unique<HitInfo>();
            }
            HitInfo& hit = *mBounceHit;
            hit.mAmmoType = kObjectAmmoType;
            hit.mKind = HitInfo::kKindImpact;
            hit.mAmount = resource->mBounceDamage;
            hit.mZone = mTrace.mHitZone;
            hit.mAttacker.Reset(mOwner);
            hit.mVictim.Reset(victim);
            hit.mDirection = mTrace.mDirection;
            hit.mWorldContact.mPoint = mTrace.mHitPoint;
            hit.mWorldContact.mNormal = mTrace.mHitNormal;
            hit.mLocalContact.mPoint = mTrace.mLocalHitPoint;
            hit.mLocalContact.mNormal = mTrace.mLocalHitNormal;
            HitQueue::Instance().QueueHit(hit);
        }
    }
    else
    {
        // The limit is about 0.032 apart: bounces 0.03 apart (0.0009 squared) end the flight, and
        // 0.04 apart (0.0016) let it go on.
        mMoving = distanceSq > kRestDistanceSq;
        mImpacted = !mMoving;
    }
    mLastImpactPoint = mTrace.mHitPoint;
}

// Marks the projectile as spent before anything else, so that even without a resource it stops
// stepping and can be removed. FlightStep then returns early, which keeps it from going off a
// second time.
void ProjectileInstance::Explode(int32_t surface)
{
    ProjectileResource* resource = mResource.Get();
    SetVisible(false);
    StopAISignals();
    mHealth = 0.0f;
    mAlive = false;
    if (resource == nullptr)
    {
        return;
    }

    const bool traced = mTrace.IsTraced();
    const bool entityHit = traced && mTrace.IsEntityHit();
    // A sticky projectile that hits a living thing explodes; on a wall, the ground or a breakable object it sticks.
    const bool hitNonBreakable = entityHit && mTrace.mHitNode != nullptr &&
                                 !mTrace.mHitNode->GetClassDescriptor()->IsKindOfName(kBreakableClass);
    // Laying a sensor replaces the explosion: this branch returns before the sound, the impact
    // effect and the blast. It also covers a fuse that runs out with no entity hit.
    if (resource->mStickySensor && !hitNonBreakable)
    {
        // The placement's Z axis is this normal, or straight up if nothing was ever traced. With
        // side as X and n x side as Y, the three rows form a right-handed frame.
        const Vector3 n = traced ? mTrace.mHitNormal : Vector3(0.0f, 0.0f, 1.0f);
        const Vector3 side = SideAxis(n);
        StickySensorPlacement placement;
        placement.mSensor = resource->mStickySensor.Get();
        placement.mSurface = mTrace.mSurfaceId;
        placement.mAttachTo = traced ? mTrace.mHitNode : nullptr;
        placement.mPlacement.SetRow3(0, side);
        placement.mPlacement.SetRow3(1, Vector3::Cross(n, side));
        placement.mPlacement.SetRow3(2, n);
        placement.mPlacement.SetRow3(3, mLastImpactPoint + n * kSensorLift);
        if (gStickySensorPlacer != nullptr)
        {
            gStickySensorPlacer(placement);
        }
        else
        {
            // One flag for all projectiles: just the first one to get here is named, and the rest
            // stay silent.
            static bool reported = false;
            if (!reported)
            {
                reported = true;
                ReportUnder("Weapons", "Projectile \"%s\": no sensors to lay its sticky sensor",
                            resource->GetName().GetText());
            }
        }
        return;
    }

    Vector3 p = GetPosition();
    Vector3 n(0.0f, 0.0f, 1.0f);
    Vector3 lp;
    Vector3 ln(0.0f, 0.0f, 1.0f);
    if (traced)
    {
        p = mLastImpactPoint;
        n = mTrace.mHitNormal;
        lp = mTrace.mLocalHitPoint;
        ln = mTrace.mLocalHitNormal;
    }
    int32_t impactSurface = surface;
    // Null for an entity hit, so the impact then carries no node to attach to.
    WorldNode* hitNode = traced && mTrace.IsWorldHit() ? mTrace.mHitNode : nullptr;
    if (mWaterSurface >= 0)
    {
        // Under water the explosion shows on the surface.
        p.z = mWaterHeight;
        n = Vector3(0.0f, 0.0f, 1.0f);
        impactSurface = mWaterSurface;
        lp = p;
        ln = n;
        if (hitNode != nullptr)
        {
            // The local contact came from the trace and no longer fits the moved point, so it is
            // worked out again in the node's space. The normal is normalised afterwards because a
            // scaled transform changes its length.
            Matrix4x4 world = hitNode->GetWorldTransform();
            Matrix4x4 inverse;
            inverse.InverseAffine(world);
            lp = inverse.TransformPoint(p);
            ln = inverse.TransformDirection(n);
            ln.Normalise();
        }
    }
    PlayOnce(resource->mExplosionSound.Get(), p);

    const ImpactInfo impact(resource->mAmmoType, hitNode, p, n, lp, ln, hitNode != nullptr, true);
    // No surface (-1) becomes 0, as the cast to 16 bits would otherwise turn it into 65535.
    ImpactEffects::Instance().ApplyImpact(impact, uint16_t(impactSurface == -1 ? 0 : impactSurface));

    if (AIManagerService* ai = AIManagerService::Get())
    {
        (void)ai->PostStimulusKind2(p, AIObjectRef(), kStimulusType, kStimulusType, AIStimulus::kFlagGunfire, 2.0f,
                                    3.0f, resource->mExplosionRange, 100.0f);
    }
    if (ParticleSystemInstance* trail = mParticleTrail.Get())
    {
        // Ends the emission but leaves the trail in place; IsRemovable holds the projectile back
        // until the trail is no longer active.
        trail->StopEmitting(0.0f);
    }
    if (ExplosionBlastService* blasts = ExplosionBlastService::Get())
    {
        const uint32_t ownerFlags = mOwner != nullptr ? mOwner->GetFlags() : 0u;
        ExplosionBlastParams params;
        // Starts from p, which under water is already on the surface, and lifts it slightly along
        // the normal, so the centre does not lie in the surface itself.
        params.centre = p + n * kBlastLift;
        params.range = resource->mExplosionRange;
        params.damage = resource->GetDamage(ownerFlags);
        params.armourDamage = resource->GetArmorPiercingDamage(ownerFlags);
        params.expansionSpeed = resource->mExpansionSpeed;
        params.attacker = mOwner;
        params.ammoType = resource->mAmmoType;
        params.weaponType = mWeaponType;
        params.flags = ExplosionBlastParams::kFlagExplosion |
                       (resource->mFlashBang ? ExplosionBlastParams::kFlagFlashBang : 0u) |
                       (resource->mCheckObstacles ? ExplosionBlastParams::kFlagObstacleCheck : 0u);
        blasts->StartExplosion(params);
    }
}

// Steps along the arc without moving the projectile and returns the first hit. Materials are not
// looked up, so water counts as a hit here although the flight would pass it.
Vector3 ProjectileInstance::PredictImpactPoint()
{
    Vector3 p = GetPosition();
    ProjectileResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return p;
    }
    int steps = kMaxPredictionSteps;
    if (!resource->mExplodeOnImpact)
    {
        // Five steps make a second: a fuse of 1.5 gives 7.5, rounded to 8 steps. From 2 s on the
        // limit of ten applies, checked as a float so that a huge fuse is not converted to int.
        // The resource's full fuse is used, not the time left.
        const float rounded = std::round(resource->mFuseTimer * 5.0f);
        steps = rounded >= float(kMaxPredictionSteps) ? kMaxPredictionSteps : int(rounded);
    }
    const Vector3 a(0.0f, 0.0f, resource->mGravity);
    Vector3 v = mFlightVelocity;
    for (int i = 0; i < steps; ++i)
    {
        // Uses the velocity at the middle of the step, which is exact under constant gravity: from
        // rest at -10, z drops by 1 * 0.2 = 0.2, the same as half of 10 * 0.2 squared.
        const Vector3 d = (v + a * 0.1f) * kPredictionStep;
        const float lengthSq = d.LengthSquared();
        // Too short to give a direction; the trace is skipped, but velocity and position still
        // advance.
        if (lengthSq >= 1e-12f)
        {
            const float length = std::sqrt(lengthSq);
            (void)mTrace.Set(p, d * (1.0f / length), length);
            mTrace.Trace(nullptr, mEntityMask, mCheckWorld);
            if (mTrace.mSurfaceId != ShotTrace::kNoSurface)
            {
                return mTrace.mHitPoint;
            }
        }
        v = v + a * kPredictionStep;
        p = p + d;
    }
    return p;
}

// Called by Explode and again by the destructor. The stimulus is marked as out of use, not
// deleted, and the pointer is dropped so that a second call leaves the record alone.
void ProjectileInstance::StopAISignals()
{
    if (mAIStimulus != nullptr)
    {
        mAIStimulus->mInUse = false;
        mAIStimulus = nullptr;
    }
    if (mAIRef.mObject != nullptr)
    {
        if (AIManagerService* ai = AIManagerService::Get())
        {
            ai->RemoveObject(mAIRef);
        }
    }
}

void ProjectileInstance::PlayOnce(SoundResource* sound, const Vector3& at)
{
    GameSoundPlayerService* player = GameSoundPlayerService::Get();
    if (sound == nullptr || player == nullptr)
    {
        return;
    }
    Matrix4x4 place = Matrix4x4::Identity;
    place.SetRow3(3, at);
    int handle = player->CreateInstance(nullptr, place, sound, kEffectSoundGroup, true);
    // The handle is given back at once, so nothing here can stop or move the sound later.
    player->ReleaseInstance(&handle);
}

// Owner and hit node are plain pointers that hold no count, so they have to be redirected here
// when an object is replaced.
void ProjectileInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Entity::ReplaceReferences(oldObject, newObject);
    if (mOwner != nullptr && mOwner == oldObject)
    {
        mOwner = RttiCast<Entity>(newObject);
    }
    if (mTrace.mHitNode != nullptr && mTrace.mHitNode == oldObject)
    {
        mTrace.mHitNode = RttiCast<WorldNode>(newObject);
    }
    // The remembered hit is dropped whole, not redirected, so the next bounce off an entity starts
    // a new hit and may hurt it.
    if (mBounceHit && (mBounceHit->mVictim.Get() == oldObject || mBounceHit->mAttacker.Get() == oldObject))
    {
        mBounceHit.reset();
    }
}

float ProjectileInstance::GetDrawDistance()
{
    // The mesh has no draw distance of its own here: a projectile with a model is drawn at any distance.
    ProjectileResource* resource = mResource.Get();
    return resource != nullptr && resource->mModel ? -1.0f : 0.0f;
}

void ProjectileInstance::AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable)
{
    ProjectileResource* resource = mResource.Get();
    if (resource == nullptr || !resource->mModel)
    {
        return;
    }
    const Box* bounds = GetWorldBounds();
    resource->mModel->AddToDrawList(view, GetWorldTransform(), bounds != nullptr ? *bounds : gDefaultBounds, records,
                                    &drawable.GetLightInfo(), nullptr);
}

const Box* ProjectileInstance::GetLocalBounds()
{
    return &gDefaultBounds;
}

void ProjectileInstance::Precache(StreamingRequest* request)
{
    if (ProjectileResource* resource = mResource.Get())
    {
        resource->RequestStreaming(request);
    }
}

// Removing the projectile takes its trail out of the database as well, so a spent one waits until
// the trail is no longer active.
bool ProjectileInstance::IsRemovable()
{
    if (mHealth > 0.0f)
    {
        return false;
    }
    ParticleSystemInstance* trail = mParticleTrail.Get();
    return trail == nullptr || !trail->IsActive();
}
