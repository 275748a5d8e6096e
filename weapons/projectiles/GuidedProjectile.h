#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <cstdint>

class SoundInstance;
class SoundResource;
class WorldNode;

// A missile that homes on laser dots: every step it turns toward the nearest visible dot in the cone ahead of it and
// beeps the faster the closer it gets. Creates GuidedProjectileInstance objects. Registered as
// "GuidedProjectileResource". Main thread only.
class GuidedProjectileResource : public ProjectileResource
{
    DROVMARK_DECLARE_CLASS(GuidedProjectileResource)

public:
    static constexpr uint32_t kClassFlags = 3;

    GuidedProjectileResource();
    ~GuidedProjectileResource() override;

    CoreObject* CreateInstance(ObjectDatabase* database, bool add) override;
    // The parent's requests, then the flight and beep sounds.
    void RequestStreaming(StreamingRequest* request) override;
    // The parent's settings and checks, then a cone angle that is no number goes back to its default.
    void OnInit(MsgInit& message);

    Counted<SoundResource> mFlying;
    Counted<SoundResource> mBeepingSound;
    // The full opening angle, in degrees, of the cone in which dots are seen.
    float mViewConeAngle = 60.0f;
    // The fastest the steering turns the flight, degrees per second.
    float mMaxTurnSpeed = 30.0f;
};

// One guided missile in flight (the entity manager's late pass). The lock is decided anew every step: with a dot in
// its cone the missile turns toward it by the fraction dt of the angle left, keeping its launch speed, and beeps at
// an interval that shrinks with the distance; without one it flies on as a plain projectile with the beep muted. It
// plays its flight sound from MsgInit until it explodes. Registered as "GuidedProjectileInstance". Main thread only.
class GuidedProjectileInstance : public ProjectileInstance
{
    DROVMARK_DECLARE_CLASS(GuidedProjectileInstance)

public:
    // A dot closer than this is not seen (the missile is on it).
    static constexpr float kMinTargetDistance = 1.0f;
    // The beep interval: 0.05 s per unit beyond 10 units, between 0.1 and 1.0 s.
    static constexpr float kBeepFreeDistance = 10.0f;
    static constexpr float kBeepSecondsPerUnit = 0.05f;
    static constexpr float kMinBeepInterval = 0.1f;
    static constexpr float kMaxBeepInterval = 1.0f;

    GuidedProjectileInstance();
    // Lets go of the two sounds (out of the database unless it is being cleared).
    ~GuidedProjectileInstance() override;

    // Looks for the target, beeps and steers, then the plain flight step.
    void FlightStep(float dt) override;
    // Silences and drops both sounds, then the plain explosion.
    void Explode(int32_t surface) override;

    // The nearest visible laser dot of the world database at least kMinTargetDistance away inside the cone whose
    // axis is the direction (unit length) and whose half angle has the cosine; the first found of equally near ones.
    // Null when none.
    WorldNode* FindTarget(const Vector3& direction, float coneCosine) const;
    // The beep interval at a distance from the target.
    static float BeepInterval(float distance);

    float GetSpeed() const { return mSpeed; }
    float GetBeepTimer() const { return mBeepTimer; }
    SoundInstance* GetFlying() const { return mFlying.Get(); }
    void SetFlying(SoundInstance* const& sound, int reason = 0);
    SoundInstance* GetBeeping() const { return mBeeping.Get(); }
    void SetBeeping(SoundInstance* const& sound, int reason = 0);

protected:
    void OnInit(MsgInit& message);

private:
    GuidedProjectileResource* GetGuidedResource() const;
    void UpdateBeep(bool locked, float distance, float dt);
    void DropSound(Counted<SoundInstance>& sound, bool detach);

    float mSpeed = 0.0f;
    float mBeepTimer = 0.0f;
    Counted<SoundInstance> mFlying;
    Counted<SoundInstance> mBeeping;
};
