#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "collision/world/CollisionTransformObject.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "entity/core/Entity.h"

#include <cstdint>

class CheckpointStream;
class CollisionResource;
class ExplosiveInstance;
class ExplosiveResource;
class GameEffectInstance;
class GameEffectResource;
class HitInfo;
class MeshResource;
class MsgInit;
class ParticleSystemInstance;
class ParticleSystemResource;
class RegularSkinnedMeshResource;
class SimpleAnimatingSkinnedMeshInstance;
class SkeletonAnimationResource;
class SoundResource;
class StaticMeshResource;
struct EntityHitQuery;

// The states of a destructible object; a stored value outside them is corrupt.
enum class DestructionState : int32_t
{
    Normal = 0,
    Destruction = 1,
    Destructed = 2,
};

// A designer's destructible piece of scenery: the intact mesh, the wreck and the skinned mesh with the animation that
// plays the destruction, the starting health, which kinds of ammunition damage it, the particles, game effect, sound
// and charge of its destruction, and a collision shape for each state. Registered as "DestructibleObjectResource"
// (parent "Resource"); shared level data, main thread only.
class DestructibleObjectResource : public Resource
{
    DROVMARK_DECLARE_CLASS(DestructibleObjectResource)

public:
    static constexpr uint32_t kClassFlags = 0x102;

    DestructibleObjectResource();
    // Releases every reference.
    ~DestructibleObjectResource() override;

    // An instance of the class the resource makes (a DestructibleObjectInstance here) holding this resource, added to
    // the database when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }
    // The attributes; a resource without an intact mesh or an intact shape is reported (and works without it).
    void OnInit(MsgInit& message);

    Counted<StaticMeshResource> mNormalMesh;
    Counted<StaticMeshResource> mDestructedMesh;
    Counted<RegularSkinnedMeshResource> mDestructionMesh;
    Counted<SkeletonAnimationResource> mDestructionAnimation;
    bool mHoldDestructionAnimation = false;
    Counted<CollisionResource> mNormalCollision;
    Counted<CollisionResource> mDestructionCollision;
    Counted<CollisionResource> mDestructedCollision;
    Counted<ParticleSystemResource> mParticles;
    Counted<GameEffectResource> mGameEffect;
    Matrix4x4 mParticleOrientation = Matrix4x4::Identity;
    Counted<SoundResource> mSound;
    Counted<ExplosiveResource> mExplosive;
    // DamageKindFlags; the attributes' defaults make it 27.
    uint32_t mDamageKinds = 0;
    float mHealth = 1.0f;

protected:
    // Creates an object of the class, gives it this resource and adds it when asked: what the subclasses' resources
    // share.
    CoreObject* CreateInstanceOf(ClassDescriptor* descriptor, ObjectDatabase* database, bool addToDatabase);
};

// A destructible object placed in a level: an entity with a collision part that answers with the shape of its state.
// Hits of the kinds its resource allows (or forced ones) lower its health; at 0 or below it is destroyed once: its
// decals go, its particles, game effect, charge and sound start, and it either plays the destruction animation on a
// skinned mesh of its own (Destruction) and then turns into the wreck (Destructed), or turns into the wreck at once.
// A charge it armed is burnt down by its updates. It never asks whether the machine is authoritative.
//
// Registered as "DestructibleObjectInstance" (parent "Entity", a further base "CollisionTransformObject"). Its
// checkpoint record is the entity's, the health, the state and a byte for a held charge followed by the charge's own
// record; a state outside the three, a flag byte other than 0 or 1 or a health that is not a number is refused as
// corrupt and nothing of the object's own part is applied. Main thread only.
class DestructibleObjectInstance : public Entity, public CollisionTransformObject
{
    DROVMARK_DECLARE_CLASS(DestructibleObjectInstance)

public:
    static constexpr uint32_t kClassFlags = 0x101;

    DestructibleObjectInstance();
    // Releases the resource, the charge and the three effect objects.
    ~DestructibleObjectInstance() override;

    // The counted resource; a new one gives the object its health.
    void SetResource(DestructibleObjectResource* const& resource, int reason = 0);
    DestructibleObjectResource* GetResource() const { return mResource.Get(); }
    ExplosiveInstance* GetExplosive() const { return mExplosive.Get(); }
    void SetExplosive(ExplosiveInstance* const& explosive, int reason = 0);

    // Switches the state: the state's sound, mesh and collision shape (the shape refreshed only when it changed or
    // when forced).
    void SetState(DestructionState state, bool force);
    DestructionState GetState() const { return mState; }
    float GetHealth() const { return mHealth; }
    // Alive and the hit's kind allowed by the resource, or a forced hit. The caller has checked for a resource.
    bool CanBeDamagedBy(const HitInfo& hit);
    // Script methods: destroys the object (its effects only once, from the Normal state); true exactly once the
    // destruction is over.
    void Destruct();
    bool IsDestructed();
    // Takes the destruction mesh out of the world and lets it go.
    void RemoveDestructionMesh();
    // The shape of the current state, or none.
    CollisionResource* GetCollisionResource() override;
    // The shape's local bounds, or the unit box.
    virtual Box GetCollisionBox();
    // The ray or sphere test of a shot or blast against the current shape (SceneryObject.h); false without a
    // resource.
    bool IntersectRay(EntityHitQuery& query) override;

    ParticleSystemInstance* GetParticles() const { return mParticles.Get(); }
    GameEffectInstance* GetGameEffect() const { return mGameEffect.Get(); }
    SimpleAnimatingSkinnedMeshInstance* GetDestructionMeshInstance() const { return mDestructionMeshInstance.Get(); }
    const Box& GetWorldCollisionBox() const { return mWorldCollisionBox; }
    // The mesh bound in the state (the render state the entity's drawable takes); null when none.
    MeshResource* GetCurrentModel();

    // CoreObject, WorldNode and Entity.
    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    Matrix4x4 GetWorldTransform() override;
    Matrix4x4 GetInverseWorldTransform() override;
    void SetChanged() override;
    float GetDrawDistance() override;
    void Render(RenderView* view, DrawableEntity& drawable) override;
    void AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable) override;
    const Box* GetLocalBounds() override;
    void Precache(StreamingRequest* request) override;
    bool KeepAfterDeath() override;
    bool IsRemovable() override;
    bool ReceiveHit(const HitInfo& hit) override;
    void Kill() override;
    float GetTuningValue() override { return 0.0f; }
    void Update(float dt) override;
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}
    // The collision part's world box.
    Box GetBounds() const override { return mWorldCollisionBox; }

    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

protected:
    // The MsgInit handler: placement, drawable, the resource's charge, then the Normal state forced.
    void OnInit(MsgInit& message);
    // The mesh to draw in the state (the destructed one also while holding); null when none.
    StaticMeshResource* GetDrawnMesh();
    bool IsHolding() const;
    // A charge of the resource's explosive, made in the current world database and held; null without one.
    ExplosiveInstance* CreateExplosive(ObjectDatabase* database);

    Counted<ParticleSystemInstance> mParticles;
    Counted<GameEffectInstance> mGameEffect;
    Counted<SimpleAnimatingSkinnedMeshInstance> mDestructionMeshInstance;
    Counted<ExplosiveInstance> mExplosive;
    Matrix4x4 mInverseTransform = Matrix4x4::Identity;
    Box mWorldCollisionBox = Box::Empty;
    Counted<DestructibleObjectResource> mResource;
    float mHealth = 0.0f;
    DestructionState mState = DestructionState::Normal;
    // The answer of GetLocalBounds, kept so that a pointer to it stays valid.
    Box mLocalBounds = Box::Unit;
};
