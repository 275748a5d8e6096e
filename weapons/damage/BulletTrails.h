#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "entity/core/Entity.h"
#include "entity/services/BulletTrailsService.h"
#include "mesh/drawable/DrawableObject.h"
#include "render/material/DrawableRenderState.h"
#include "weapons/damage/ShotTrace.h"

#include <cstdint>
#include <memory>

class Material;
class MaterialPrimitiveInfo;
class MsgInit;
class ObjectDatabase;
struct ImpactInfo;

// What a fire mode hands to the bullet trails for each bullet it fires; one record per shot, its direction rewritten
// for each bullet of the shot.
struct BulletLaunch
{
    static constexpr uint32_t kBulletEntityMask = 0x7F0F;

    // The shot frame's position: where the bullet's trace starts.
    Vector3 mOrigin;
    float mRange = 0.0f;
    // Unit length.
    Vector3 mDirection;
    float mSpeed = 0.0f;
    // The muzzle point for a shot with a tracer, else zero.
    Vector3 mTracerStart;
    float mDamage = 0.0f;
    float mArmourDamage = 0.0f;
    int32_t mAmmoType = 0;
    int32_t mWeaponType = 0;
    bool mIsTracer = false;
    Colour mTracerColour = Colour(0xFFFFFFFFu);
    float mTracerScale = 1.0f;
    Counted<Entity> mShooter;
    uint32_t mEntityMask = kBulletEntityMask;
    bool mWorldTest = true;
    int32_t mPassCounter = 0;
};

// One bullet in flight: a leg of its path, traced once, flown at its speed; when the head reaches the end of the leg
// the bullet hits what the trace found and may go on through the surface in a new leg.
struct Bullet
{
    // The flight position at parameter t of the current leg (0 its start, 1 its end).
    Vector3 PositionAt(float t) const { return pathStart + pathVector * t; }
    // The head's parameter: seconds flown over the leg's flight time (0 before the leg's first advance).
    float HeadParameter() const { return legStarted && durationOrSpeed > 0.0f ? elapsed / durationOrSpeed : 0.0f; }
    // At a leg's first advance: the flight time from the traced length; false when the range is used up. Then the
    // head moves on by dt; true while it is still short of the leg's end.
    bool Advance(float dt);

    float damage = 0.0f;
    float armourDamage = 0.0f;
    int32_t ammoType = 0;
    int32_t weaponType = 0;
    Counted<Entity> shooter;
    uint32_t entityMask = 0;
    bool worldTest = true;
    int32_t passCounter = 0;
    float rangeLeft = 0.0f;
    float speed = 0.0f;
    float elapsed = 0.0f;
    // The speed until the leg's first advance, then the leg's flight time.
    float durationOrSpeed = 0.0f;
    Colour tracerColour;
    bool isTracer = false;
    float tracerScale = 1.0f;
    float tail = 0.0f;
    Vector3 pathStart;
    // From pathStart to the leg's end (the direction until the leg's first advance).
    Vector3 pathVector;
    ShotTrace trace;
    // Set by the leg's first advance: a leg of no flight time (dt 0) must not be started twice.
    bool legStarted = false;
};

// The level's bullets: plain records in one array, and the level's tracer drawable.
struct BulletTrailList
{
    Array<Bullet> mBullets;
    Counted<class BulletTrails> mDrawable;
};

// The bullets in flight and the level's tracer drawable. Bullets are not entities: each one a fire mode fires
// (AddBullet) becomes a record in the level's list, updated once per frame (UpdateAll) after the entity passes. A
// bullet is traced when its leg starts and flies along the traced segment at its speed; when its head arrives it hits
// what the trace found: an entity gets a queued hit, every surface its impact effects (which say whether the bullet
// goes through), a physics body a push, and the AI hears it. Tracer bullets are drawn by the level's one BulletTrails
// object as camera-facing strips in one vertex array of at most kVertexLimit + 1 vertices.
//
// The list lives from CreateForLevel (level start) to Destroy (the game-state reset). The entity manager reaches
// ReplaceReference through the installed service for every entity it removes, so no bullet keeps a removed shooter or
// hit node. Tracer tails advance by the global random generator each time they are drawn, once per drawn view.
// Registered as "BulletTrails" (parent "CoreObject"). Main thread only.
class BulletTrails : public CoreObject, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(BulletTrails)

public:
    static constexpr float kImpulseSpeedLimit = 100.0f;
    static constexpr float kHeavyImpulseFactor = 2.5f;
    static constexpr float kImpulseFactor = 4.0f;
    static constexpr float kPassThroughOffset = 0.01f;
    static constexpr float kDeflectionFactor = 0.5f;
    static constexpr float kTailCatchUp = 0.25f;
    static constexpr int kVertexLimit = 511;
    static constexpr int kVertexGrowth = 128;
    static constexpr int kInitialVertices = 512;
    static constexpr int32_t kSortOrder = 13;
    // Quads in strip order, four vertices each.
    static constexpr int32_t kPrimitiveStrip = 7;
    // Position, colour and one pair of texture coordinates; written by the processor.
    static constexpr uint32_t kVertexFormat = 161;
    static constexpr uint32_t kVertexUsage = 2;
    // Impact materials that replace the surface of an entity hit.
    static constexpr int32_t kPlayerImpactMaterial = 61;
    static constexpr int32_t kActorImpactMaterial = 60;

    // How a bullet's impact reaches the impact effects: the record and the material type; the answer says whether the
    // surface lets bullets through and by what deflection angle (degrees).
    using ImpactFunction = void (*)(const ImpactInfo& impact, uint16_t materialType, bool& passes, float& deflection);

    BulletTrails();
    ~BulletTrails() override;

    // Level start: a new empty list, the tracer material from the level's fire modes, and the level's drawable.
    static void CreateForLevel();
    // The game-state reset: the drawable leaves the level, the list goes with all its bullets.
    static void Destroy();
    // A new bullet from the launch, traced at the next update. Nothing outside a level (no list).
    static void AddBullet(const BulletLaunch& launch);
    static void UpdateAll(float dt);
    // The bullets of other shooters that can hit players and cross the sphere of squared radius sphereRadiusSq
    // around the point this frame, and whose path comes within lineLimitSq of it without ending there: the position
    // where each one was before it entered and its velocity.
    static void CollectPassingBullets(Entity* listener, const Vector3& point, Array<Vector3>& positions,
                                      Array<Vector3>& velocities, float dt, float lineLimitSq, float sphereRadiusSq);
    // Tells the AI where the bullets of each shooter fly this frame.
    static void PostFlightStimuli(float dt);
    // A shooter or hit node equal to the old object names the new one (a hit entity without its zone and collision
    // object).
    static void ReplaceReference(CoreObject* oldObject, CoreObject* newObject);

    // The level's list, null outside a level.
    static BulletTrailList* GetList();
    // The service the start-up table installs (it forwards to the operations above).
    static BulletTrailsService& Service();
    // Replaces the path to the impact effects (null restores it); for tests and benchmarks.
    static void SetImpactFunction(ImpactFunction function);
    // The impact material of a traced hit: the surface's, 61 for a player entity, 60 for an entity of exactly the
    // third-person humanoid or turret class; 0 for none.
    static int32_t ImpactMaterialOf(const ShotTrace& trace);

    // The material of every tracer; the drawable is enabled only with one (and makes its vertex array at MsgInit).
    void SetTracerMaterial(Material* material);
    void OnInit(MsgInit& message);
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& list) override;
    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;

    void Draw(RenderView* view) override;
    void Prefetch(StreamingRequest* request) override;
    void GetBounds(Box& bounds) override { bounds = mBounds; }
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;

    // The box around every tracer's strip, re-filed with the visibility system.
    void UpdateBounds();

    bool IsEnabled() const { return mEnabled; }
    Material* GetTracerMaterial() const { return mTracerMaterial.Get(); }
    const MaterialPrimitiveInfo* GetPrimitive() const { return mPrimitive.get(); }
    // The vertices the last draw wrote.
    int GetDrawnVertexCount() const { return mDrawnVertices; }

private:
    // The strips of the tracers in list order into the vertex array, until kVertexLimit or more vertices are written;
    // advances each written tracer's tail. The count written.
    int WriteTracerStrips(const RenderView& view);

    BulletTrailList* mList = nullptr;
    // The database the drawable is in, null outside one.
    ObjectDatabase* mDatabase = nullptr;
    Counted<Material> mTracerMaterial;
    bool mEnabled = false;
    std::unique_ptr<MaterialPrimitiveInfo> mPrimitive;
    Box mBounds = Box(Vector3(), Vector3());
    DrawableRenderState mRenderState;
    int mDrawnVertices = 0;
};
