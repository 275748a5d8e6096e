#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <cstdint>

class ParticleSystemInstance;
class ParticleSystemResource;
class SoundResource;

// A rocket: it coasts for its ignition time, then lights its motor, accelerates up to its greatest speed and steers
// toward the point it was aimed at, always pointing at that point. Creates PoweredProjectileInstance objects.
// Registered as "PoweredProjectileResource". Main thread only.
class PoweredProjectileResource : public ProjectileResource
{
    DROVMARK_DECLARE_CLASS(PoweredProjectileResource)

public:
    PoweredProjectileResource();
    ~PoweredProjectileResource() override;

    CoreObject* CreateInstance(ObjectDatabase* database, bool add) override;
    void RequestStreaming(StreamingRequest* request) override;
    // The parent's settings and checks, then these: a value that is no number goes back to its default, a negative
    // greatest speed or acceleration (a clamp with its bounds crossed) to 0, each with a report.
    void OnInit(MsgInit& message);

    float mIgnitionTime = 0.1f;
    float mMaxSpeed = 60.0f;
    float mAcceleration = 10.0f;
    Counted<ParticleSystemResource> mIgnitionParticles;
    Counted<SoundResource> mIgnition;
};

// One rocket in flight (the entity manager's late pass): coasting (the trail off) until the ignition timer runs out,
// then burning (the trail on, the owner's motor sound for a player owner), turning toward the target point and
// gaining speed. Registered as "PoweredProjectileInstance". Main thread only.
class PoweredProjectileInstance : public ProjectileInstance
{
    DROVMARK_DECLARE_CLASS(PoweredProjectileInstance)

public:
    static constexpr int32_t kCoasting = 0;
    static constexpr int32_t kBurning = 1;
    // The share of the remaining angle turned per second under power, and the most of it one step may turn. The
    // turn is a fraction of the angle left, so a step that turned more than all of it would swing the rocket past its
    // line to the mirror side: a share of 2 overshoots by two thirds at the 30 Hz step and never settles at 0.04 s
    // or more. At most the whole angle is turned, which lands on the line at the coarse steps and closes in at the
    // fine ones.
    static constexpr float kTurnRate = 50.0f;
    static constexpr float kMaxTurnShare = 1.0f;
    // Closer than this (squared, between unit directions) the rocket is on its line and does not turn.
    static constexpr float kOnLineSq = 1e-12f;
    static constexpr int kIgnitionSoundGroup = 4;

    PoweredProjectileInstance();
    // Lets go of the ignition particles (out of the database unless it is being cleared).
    ~PoweredProjectileInstance() override;

    // The plain launch, then the target point, coasting from the ignition time, and the ignition particles following
    // the rocket.
    void Launch(const Vector3& position, const Vector3& velocity, const Vector3& target) override;
    // Points at the target point wherever the rocket flies.
    Matrix4x4 FlightFrame(const Vector3& position, const Vector3& direction) override;
    void Explode(int32_t surface) override;
    Vector3 PredictImpactPoint() override { return mTargetPoint; }
    // The motor and the steering, then the plain flight step (gravity still applies).
    void FlightStep(float dt) override;

    const Vector3& GetTargetPoint() const { return mTargetPoint; }
    float GetIgnitionTimer() const { return mIgnitionTimer; }
    int32_t GetPowered() const { return mPowered; }
    ParticleSystemInstance* GetIgnitionParticles() const { return mIgnitionParticles.Get(); }

protected:
    void OnInit(MsgInit& message);

private:
    PoweredProjectileResource* GetPoweredResource() const;
    // The owner plays the motor sound, or stops it; only a player owner hears it.
    void PlayIgnitionSound(SoundResource* sound);
    void Ignite();
    void Steer(float dt);

    Vector3 mTargetPoint;
    float mIgnitionTimer = 0.0f;
    int32_t mPowered = kCoasting;
    Counted<ParticleSystemInstance> mIgnitionParticles;
};
