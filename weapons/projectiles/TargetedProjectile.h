#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <cfloat>
#include <cstdint>

class SoundResource;

// An artillery shell that a level script drops on a target: it appears at a horizontal offset from a point on the
// ground, flies a ballistic arc that lands there after the script's flight time, collides with nothing for the first
// three quarters of the flight, and is announced by a firing sound where it appears and an incoming sound at the
// target. Creates TargetedProjectileInstance objects. Registered as "TargetedProjectileResource". Main thread only.
class TargetedProjectileResource : public ProjectileResource
{
    DROVMARK_DECLARE_CLASS(TargetedProjectileResource)

public:
    static constexpr uint32_t kClassFlags = 2;

    TargetedProjectileResource();
    ~TargetedProjectileResource() override;

    CoreObject* CreateInstance(ObjectDatabase* database, bool add) override;
    void RequestStreaming(StreamingRequest* request) override;

    Counted<SoundResource> mFiring;
    Counted<SoundResource> mIncoming;
    // How long before the planned impact the incoming sound starts; the largest float starts it at once.
    float mBeforeImpactTime = FLT_MAX;
};

// One scripted artillery shell. It is never launched like other projectiles: FireAt places and starts it, and its
// per-frame update (the entity manager's update pass) switches its collisions on once the collision-free part of the
// flight is over and runs its sounds and its fuse (the flight time plus 0.1 s). Registered as
// "TargetedProjectileInstance". Main thread only.
class TargetedProjectileInstance : public ProjectileInstance
{
    DROVMARK_DECLARE_CLASS(TargetedProjectileInstance)

public:
    // The aim point is this far above the (scattered) target; the ground below it is looked for this far down.
    static constexpr float kAimHeight = 20.0f;
    static constexpr float kProbeDepth = 30.0f;
    static constexpr uint32_t kGroundProbeMask = 0x0C000000u;
    // The share of the flight during which the shell collides with nothing.
    static constexpr float kNoCollisionShare = 0.75f;
    // The fuse outlasts the planned impact by this much.
    static constexpr float kFuseMargin = 0.1f;
    static constexpr uint32_t kCollidingEntityMask = 0x30000000u;

    TargetedProjectileInstance();
    ~TargetedProjectileInstance() override;

    // Places the shell so that it lands on the ground below target (scattered by up to spread, two draws of the
    // shared random generator) after time seconds, coming from the offset (dx, dy). No ground below the aim point
    // spends the shell silently (health 0: the next removal pass takes it). A time that is not above 0 (it divides the
    // offsets) or an argument that is no number spends it too and answers false, for the caller to report.
    bool FireAt(const Vector3& target, float dx, float dy, float time, float spread);

    // Targeted shells are started only by FireAt.
    void Launch(const Vector3& position, const Vector3& velocity, const Vector3& target) override;
    Vector3 PredictImpactPoint() override { return mTargetPoint; }
    void Update(float dt) override;

    const Vector3& GetTargetPoint() const { return mTargetPoint; }
    float GetFlightTime() const { return mFlightTime; }
    float GetNoCollisionTimer() const { return mNoCollisionTimer; }
    bool IsCheckingWorld() const { return mCheckWorld; }
    uint32_t GetEntityMask() const { return mEntityMask; }

protected:
    void OnInit(MsgInit& message);

private:
    TargetedProjectileResource* GetTargetedResource() const;
    // Spent before it flew: nothing of it is shown, heard or hit.
    void Discard();

    Vector3 mTargetPoint;
    float mFlightTime = FLT_MAX;
    float mNoCollisionTimer = -1.0f;
    float mIncomingTimer = 5.0f;
};
