#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/streaming/Resource.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/material/DrawableRenderState.h"
#include "weapons/damage/ShotTrace.h"

#include <cstdint>

class Entity;
class LaserDot;
class LaserDesignatorService;
class Material;
class MsgInit;
class ProjectileInstance;
class SimpleLaserBeam;
struct StreamingRequest;
class Texture;

// The designer's description of a laser designator: how long it paints after its missile is launched, how far its
// laser reaches, and the looks of its beam and dot. Creates LaserDesignatorInstance objects (by class name).
// Registered as "LaserDesignatorResource". Main thread only.
class LaserDesignatorResource : public Resource
{
    DROVMARK_DECLARE_CLASS(LaserDesignatorResource)

public:
    static constexpr uint32_t kClassFlags = 0x100;

    LaserDesignatorResource();
    ~LaserDesignatorResource() override;

    uint32_t GetMemorySize() override;
    // The attributes; a time or range that is no number or negative goes back to its default, with a report.
    void OnInit(MsgInit& message);

    float mDesignationTime = 10.0f;
    float mLaserRange = 75.0f;
    // Without it no beam is made; the dot still works.
    Counted<Texture> mLaserBeamTexture;
    Counted<Material> mLaserDotMaterial;
};

// A character's or fire mode's laser designator: Fire launches its guided missile and starts the designation; every
// Update while it lasts traces the laser from the eye, keeps the laser dot on the surface found (which the missile
// homes on) and draws the beam from the beam start to it. The designation ends when its time runs out, the missile is
// gone, or Stop. Owns its dot (an entity in the world database), its beam and the missile of the current
// designation; it is no entity and draws nothing itself (its drawable part only files it with the visibility
// system). Registered as "LaserDesignatorInstance". Main thread only; the trace is not re-entrant.
class LaserDesignatorInstance : public CoreObject, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(LaserDesignatorInstance)

public:
    static constexpr uint32_t kClassFlags = 0x100;
    static constexpr uint32_t kTraceEntityMask = 0x30000000u;
    // The missile flies at a point this far ahead.
    static constexpr float kTargetDistance = 1000.0f;
    // The beam's length when the laser meets nothing, its width and its transparency.
    static constexpr float kOpenBeamLength = 500.0f;
    static constexpr float kBeamWidth = 0.01f;
    static constexpr float kBeamTransparency = 0.0f;
    // The dot sits this far off the surface, so that it is not hidden in it.
    static constexpr float kDotLift = 0.005f;
    static constexpr int32_t kSortOrder = 14;

    LaserDesignatorInstance();
    // Takes the beam and the dot out of the world database (unless it is being cleared) and lets go of all it holds.
    ~LaserDesignatorInstance() override;

    LaserDesignatorResource* GetResource() const { return mResource.Get(); }
    void SetResource(LaserDesignatorResource* const& resource, int reason = 0);
    LaserDot* GetLaserDot() const { return mLaserDot.Get(); }
    void SetLaserDot(LaserDot* const& dot, int reason = 0);

    // Makes the dot (hidden) and, with a beam texture, the beam.
    void OnInit(MsgInit& message);
    // Launches the projectile resource's missile for the owner from start along the direction at the speed (aimed
    // 1000 units ahead) and designates for the resource's time. Nothing without a projectile resource.
    void Fire(Entity* owner, Resource* projectile, const Vector3& start, const Vector3& direction, float speed);
    // Once per frame: ends the designation when the missile is gone or the time is up; while it lasts traces the
    // laser from the eye along the unit direction (ignoring the owner) and places the dot and the beam.
    void Update(Entity* owner, const Vector3& eye, const Vector3& beamStart, const Vector3& direction, float dt);
    // Ends the designation; the missile flies on and ends by itself.
    void Stop();
    // Designating while above 0.
    float GetRemainingTime() const { return mRemainingTime; }
    ProjectileInstance* GetMissile() const { return mMissile.Get(); }
    SimpleLaserBeam* GetBeam() const { return mBeam.Get(); }
    const ShotTrace& GetTrace() const { return mTrace; }

    // The dot's rotation on a surface of unit normal n: rows X = n x a, Y = n, Z = a, with a the unit horizontal (or,
    // on a surface that faces mostly along y, vertical) direction across it.
    static Matrix4x4 DotFrame(const Vector3& normal);

    // The service the start-up table installs for the characters (it forwards to the operations above).
    static LaserDesignatorService& Service();

    // CoreObject.
    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    // DrawableObject: nothing of its own is drawn.
    void Draw(RenderView*) override {}
    void Prefetch(StreamingRequest* request) override;
    void GetBounds(Box& bounds) override { bounds = mBounds; }
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;

private:
    void SetBeamOff();

    Counted<LaserDesignatorResource> mResource;
    Box mBounds = Box::Empty;
    DrawableRenderState mRenderState;
    Counted<LaserDot> mLaserDot;
    ShotTrace mTrace;
    float mRemainingTime = 0.0f;
    Counted<ProjectileInstance> mMissile;
    Counted<SimpleLaserBeam> mBeam;
};
