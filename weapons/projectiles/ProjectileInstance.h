#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "entity/core/Entity.h"
#include "entity/services/AIObjectRef.h"
#include "weapons/damage/ShotTrace.h"

#include <cstdint>
#include <memory>

class CollisionInstance;
class HitInfo;
class ParticleSystemInstance;
class ProjectileResource;
class Resource;
struct AIStimulus;
class MsgInit;

// Where a projectile with a sticky sensor lays it: the sensor resource, the surface it sticks to, the node it hit
// (world node or entity; null when none) and its world placement (Z along the surface normal).
struct StickySensorPlacement
{
    Resource* mSensor = nullptr;
    int32_t mSurface = -1;
    WorldNode* mAttachTo = nullptr;
    Matrix4x4 mPlacement = Matrix4x4::Identity;
};

// One projectile in flight, owned by the entity manager: each late pass it falls under its resource's gravity,
// traces its step (ShotTrace), passes water and surfaces that let projectiles through, bounces off the rest with a
// damped, slope-weighted reflection, hurts what it bounces off (each entity once in a row), comes to rest after two
// bounces at one spot and then rides the collision instance it lies on, keeps the AI informed, and finally explodes
// through the blast service with sound and impact effect, or lays its sticky sensor where it hit. Registered as
// "ProjectileInstance". Main thread only.
class ProjectileInstance : public Entity
{
    DROVMARK_DECLARE_CLASS(ProjectileInstance)

public:
    // Lays a sticky sensor; the sensors install it once they exist. Null: a sticky projectile lays nothing.
    using StickySensorPlacer = void (*)(const StickySensorPlacement& placement);

    static constexpr float kStartHealth = 100.0f;
    static constexpr uint32_t kDefaultEntityMask = 0x30000000u;
    // Below this squared length a step neither traces nor moves.
    static constexpr float kMinStepSq = 1e-6f;
    // A bounce this close (squared) to the previous one brings the projectile to rest.
    static constexpr float kRestDistanceSq = 0.001f;
    static constexpr float kPredictionStep = 0.2f;
    static constexpr int kMaxPredictionSteps = 10;
    static constexpr int kEffectSoundGroup = 6;

    ProjectileInstance();
    // Stops the AI signals and lets go of the trail (out of the database unless it is being cleared).
    ~ProjectileInstance() override;

    void SetResource(ProjectileResource* resource);
    ProjectileResource* GetResource() const { return mResource.Get(); }
    // Stores the owner (not counted) and takes its faction, or hostile-to-all without one.
    void SetOwner(Entity* owner);
    Entity* GetOwner() const { return mOwner; }
    void SetWeaponType(int32_t weaponType) { mWeaponType = weaponType; }
    int32_t GetWeaponType() const { return mWeaponType; }
    // The fire mode's fuse: the fuse and safety times the projectile starts with.
    void SetFuse(float fuseTime, float safetyTime);

    // Sets the velocity and places the projectile at the position, pointing along the velocity (a zero velocity
    // keeps the current orientation). The target point is for guided kinds.
    virtual void Launch(const Vector3& position, const Vector3& velocity, const Vector3& target);
    // A frame at the position whose Y axis is the direction.
    static Matrix4x4 OrientAlong(const Vector3& position, const Vector3& direction);
    // The frame the projectile takes at the position while it flies along the direction: OrientAlong here; kinds that
    // point elsewhere than along their flight choose their own.
    virtual Matrix4x4 FlightFrame(const Vector3& position, const Vector3& direction);
    virtual void Explode(int32_t surface);
    virtual void Bounce(bool passThrough);
    // Where the projectile will hit or be when its fuse runs out, by 0.2 s steps (at most ten) along its arc.
    virtual Vector3 PredictImpactPoint();
    // One step of flight; the entity manager's late pass.
    virtual void FlightStep(float dt);
    void StopAISignals();

    static void SetStickySensorPlacer(StickySensorPlacer placer);

    // Entity.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    float GetDrawDistance() override;
    void AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable) override;
    const Box* GetLocalBounds() override;
    void Precache(StreamingRequest* request) override;
    bool KeepAfterDeath() override { return false; }
    bool IsRemovable() override;
    Vector3* GetVelocity() override { return &mFlightVelocity; }
    float GetTuningValue() override { return 0.0f; }
    AIObjectRef GetAIObjectRef() override { return mAIRef; }
    void Update(float) override {}
    void UpdatePhase(int, float) override {}
    void LateUpdate(float dt) override { FlightStep(dt); }
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}

    float GetHealth() const { return mHealth; }
    bool IsMoving() const { return mMoving; }
    bool IsImpacted() const { return mImpacted; }
    float GetFuseTimer() const { return mFuseTimer; }
    float GetSafetyTimer() const { return mSafetyTimer; }
    float GetWaterHeight() const { return mWaterHeight; }
    int32_t GetWaterSurface() const { return mWaterSurface; }
    int32_t GetLastSurface() const { return mLastSurface; }
    const Vector3& GetLastImpactPoint() const { return mLastImpactPoint; }
    CollisionInstance* GetRestingOn() const { return mRestingOn.Get(); }
    const ShotTrace& GetTrace() const { return mTrace; }
    const HitInfo* GetBounceHit() const { return mBounceHit.get(); }
    ParticleSystemInstance* GetParticleTrail() const { return mParticleTrail.Get(); }
    void SetParticleTrail(ParticleSystemInstance* const& trail, int reason = 0);
    AIStimulus* GetAIStimulus() const { return mAIStimulus; }

protected:
    void OnInit(MsgInit& message);
    void PlayOnce(SoundResource* sound, const Vector3& at);

    Counted<ProjectileResource> mResource;
    int32_t mWeaponType = 0;
    float mHealth = kStartHealth;
    Entity* mOwner = nullptr;
    AIStimulus* mAIStimulus = nullptr;
    float mDangerAreaTimer = 0.0f;
    bool mMoving = false;
    bool mImpacted = false;
    std::unique_ptr<HitInfo> mBounceHit;
    ShotTrace mTrace;
    // The projectile's own velocity (a teleport clears the entity's).
    Vector3 mFlightVelocity;
    float mFuseTimer = -1.0f;
    Vector3 mLastImpactPoint;
    float mSafetyTimer = 1.0f;
    float mWaterHeight;
    int32_t mWaterSurface = -1;
    int32_t mLastSurface = -1;
    Counted<CollisionInstance> mRestingOn;
    Vector3 mRestingOnPosition;
    uint32_t mEntityMask = kDefaultEntityMask;
    bool mCheckWorld = true;
    Counted<ParticleSystemInstance> mParticleTrail;
    AIObjectRef mAIRef;
};
