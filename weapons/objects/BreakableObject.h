#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "collision/world/CollisionTransformObject.h"
#include "core/object/ClassRegistration.h"
#include "entity/core/Entity.h"

#include <cstdint>

class CheckpointStream;
class CollisionResource;
class HitInfo;
class MsgInit;
class ParticleSystemInstance;
class ParticleSystemResource;
class SoundResource;
class StaticMeshResource;
struct EntityHitQuery;

// The simple sibling of the destructible object: a piece of scenery (a window, a bottle) with its settings on the
// object itself, a normal mesh and collision shape while its health is above 0 and a broken pair from then on. A hit
// of an allowed kind, or a forced one, lowers the health; at 0 or below, or on any forced hit, it breaks: its decals
// go, its particles and sound start. A broken object ignores every hit, forced ones too. At initialisation it warns
// (title "Warning !!!") when it has no collision shape or one that does not block projectiles, and then works as it
// is. It never asks whether the machine is authoritative.
//
// Registered as "BreakableObject" (parent "Entity", a further base "CollisionTransformObject"). Its checkpoint record
// is the entity's and the health; a health that is not a number is refused as corrupt. Main thread only.
class BreakableObject : public Entity, public CollisionTransformObject
{
    DROVMARK_DECLARE_CLASS(BreakableObject)

public:
    static constexpr uint32_t kClassFlags = 0x103;
    static constexpr const char* kWarningTitle = "Warning !!!";

    BreakableObject();
    // Takes its particles out of the world when nobody but the world still holds them, then releases everything.
    ~BreakableObject() override;

    // Script method: health <= 0.
    virtual bool IsBroken();
    // The shape chosen by the health, or none.
    CollisionResource* GetCollisionResource() override;
    // The chosen shape's local bounds, or the unit box.
    virtual Box GetCollisionBox();
    // The ray or sphere test of a shot or blast against the current shape (SceneryObject.h).
    bool IntersectRay(EntityHitQuery& query) override;

    // The attribute setters: a live change (reason 2) refreshes the collision data.
    void SetParticleOrientation(const Matrix4x4& orientation, int reason);
    const Matrix4x4& GetParticleOrientation() const { return mParticleOrientation; }
    void SetNormalCollision(CollisionResource* const& collision, int reason);
    CollisionResource* GetNormalCollision() const { return mNormalCollision.Get(); }
    void SetBrokenCollision(CollisionResource* const& collision, int reason);
    CollisionResource* GetBrokenCollision() const { return mBrokenCollision.Get(); }

    float GetHealth() const { return mHealth; }
    const Box& GetCollisionBounds() const { return mCollisionBounds; }
    ParticleSystemInstance* GetParticles() const { return mParticles.Get(); }
    // The mesh chosen by the health; null when none.
    StaticMeshResource* GetCurrentMesh() const;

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
    void Update(float) override {}
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}
    // The collision part's world box: the "CollisionBounds" value.
    Box GetBounds() const override { return mCollisionBounds; }

    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    Counted<StaticMeshResource> mNormalMesh;
    Counted<StaticMeshResource> mBrokenMesh;
    Counted<ParticleSystemResource> mParticleResource;
    Counted<SoundResource> mSound;
    // DamageKindFlags; the attributes' defaults make it 27.
    uint32_t mDamageKinds = 0;
    float mHealth = 1.0f;

protected:
    // The MsgInit handler: placement, the drawable, the collision data, the object's sound and the shape warnings.
    void OnInit(MsgInit& message);
    void WarnAboutCollision();

    Matrix4x4 mInverseTransform = Matrix4x4::Identity;
    Box mCollisionBounds = Box::Empty;
    Counted<CollisionResource> mNormalCollision;
    Counted<CollisionResource> mBrokenCollision;
    Counted<ParticleSystemInstance> mParticles;
    Matrix4x4 mParticleOrientation = Matrix4x4::Identity;
    Box mLocalBounds = Box::Unit;
};
