#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "entity/core/Entity.h"

#include <cstdint>

class ExplosiveInstance;
class ExplosiveResource;
class MeshResource;
class MsgInit;
class MsgTriggerEvent;
class SimpleAnimatingSkinnedMeshInstance;
class SkeletonBaseAnimationResource;
class SoundResource;
struct EntityHitQuery;
struct StickySensorPlacement;

// A designer's sensor kind: its mesh, the charge each sensor gets, which entities may set it off (the trigger mask,
// tested by the kinds that detect by themselves), whether it starts switched on, the damage it takes before a hit sets
// it off, the animations played while armed and while off, and the sounds it may play while alive. Values from the
// object file that are no number are put back to their defaults and a negative health taken as 0, with a report, at
// MsgInit. Registered as "SensorResource" (parent "Resource").
class SensorResource : public Resource
{
    DROVMARK_DECLARE_CLASS(SensorResource)

public:
    static constexpr uint32_t kClassFlags = 2;
    // The trigger mask's bits: the playable characters Corwell, Kovra, Yrsel and Velnir, the player and the enemy
    // faction. The default admits Corwell, Kovra and Velnir.
    static constexpr uint32_t kByCorwell = 0x10;
    static constexpr uint32_t kByKovra = 0x20;
    static constexpr uint32_t kByYrsel = 0x40;
    static constexpr uint32_t kByVelnir = 0x80;
    static constexpr uint32_t kByUcf = 0x100;
    static constexpr uint32_t kByDraskari = 0x200;
    static constexpr uint32_t kDefaultMask = 0xB0;
    static constexpr float kDefaultHealth = 1000.0f;

    SensorResource();
    ~SensorResource() override;

    // A sensor of the resource's kind, sent MsgCreate and set up (no MsgInit: the creator places it), added to the
    // database when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }
    void OnInit(MsgInit& message);
    // Puts settings that no sensor can use back in range, with a report for each; false when one was changed.
    virtual bool Validate();
    // The resource itself, then its model.
    virtual void RequestStreaming(StreamingRequest* request);
    // Both animations are set and the model is a skinned mesh.
    bool HasAnimations() const;

    Counted<MeshResource> mModel;
    Counted<ExplosiveResource> mExplosive;
    uint32_t mTriggerMask = 0;
    bool mOn = true;
    float mHealth = kDefaultHealth;
    Counted<SkeletonBaseAnimationResource> mActiveAnimation;
    Counted<SkeletonBaseAnimationResource> mDeactiveAnimation;
    Counted<SoundResource> mHumming;
    Counted<SoundResource> mActivation;
    Counted<SoundResource> mDeactivation;
};

// One sensor in the level: a mine or trip charge that, once set off, tells the level script ("OnSensor") and starts
// its charge's fuse. Its state:
//   0 switched on, not yet armed (a plain sensor waits for a "Toggle" event; the detecting kinds arm themselves),
//   1 armed: a script, a trigger, a hit that uses up its health or its destruction sets it off,
//   2 switched off,
//   3 set off: the charge's fuse burns, advanced by the sensor's own update, until it explodes,
//   4 spent (or without resource): not alive, not drawn, never hit; switching brings it back.
// A sensor may stick to a moving object (a mine a projectile laid) and follows it, taking its orientation. It is
// switched by scripts, trigger events and by group, and saved in checkpoints as the entity's record, the state and
// its charge's record; a record whose state is outside 0 to 4 is refused as corrupt and nothing of it applied.
// The attached object and the Owner are plain pointers, mended by reference replacement when the object goes.
// Registered as "SensorInstance" (parent "Entity"). Main thread only.
class SensorInstance : public Entity
{
    DROVMARK_DECLARE_CLASS(SensorInstance)

public:
    static constexpr uint32_t kClassFlags = 1;
    static constexpr int32_t kSwitchedOn = 0;
    static constexpr int32_t kArmed = 1;
    static constexpr int32_t kSwitchedOff = 2;
    static constexpr int32_t kSetOff = 3;
    static constexpr int32_t kSpent = 4;
    // How far above the sensor its charge sits.
    static constexpr float kChargeLift = 0.3f;
    // The size fields of a sensor that is switched on and not yet armed.
    static constexpr float kSwitchedOnSize = 0.25f;
    static constexpr int kSoundGroup = 6;
    static constexpr float kSoundDistanceFactor = 1.1f;

    SensorInstance();
    // The charge and the animated model leave the database (unless it is being torn down), then go.
    ~SensorInstance() override;

    // Binds the resource: the health, the model's bounds (empty without a model), the animated model when the
    // resource has animations, the drawable, the first state (0 with "On", else 2) and the charge. Without a resource
    // the sensor is spent.
    virtual void Setup(ObjectDatabase* database, SensorResource* resource);
    // Makes the charge when the resource names one and there is none yet, and places it above the sensor.
    void CreateExplosive(ObjectDatabase* database);
    void SetState(int32_t state);
    // Sets the sensor off (only when armed): state 3, "OnSensor" to the level script, the charge's fuse started.
    void Trigger(Entity* triggerer);
    // Sticks the sensor to the object (or to nothing) and switches it on.
    void AttachTo(CoreObject* object);
    void SetExplosiveMaterial(int32_t material);

    // Script methods.
    void SwitchOn(bool on);
    void SwitchOnGroup(bool on, int32_t group);
    bool IsSwitchedOn();
    void TriggerOn(bool on);

    // The segment test the shots ask of entities: a hit on the sensor's bounding sphere; none when spent.
    bool IntersectRay(EntityHitQuery& query) override;

    // Entity.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void SetVisible(bool visible) override;
    float GetDrawDistance() override;
    void AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable) override;
    const Box* GetLocalBounds() override { return &mLocalBounds; }
    void Precache(StreamingRequest* request) override;
    bool ReceiveHit(const HitInfo& hit) override;
    void Kill() override;
    float GetTuningValue() override { return 0.0f; }
    Vector3* Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity) override;
    void Update(float dt) override;
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}
    // The size fields follow the state: a sensor switched on and not yet armed is 0.25 high and wide.
    void OnMoved() override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // Lays a sticky projectile's sensor: created from the resource in the world database, its charge on the surface's
    // material, stuck to the node that was hit and placed. Installed as the projectiles' placer by the library.
    static void PlaceStickySensor(const StickySensorPlacement& placement);

    SensorResource* GetResource() const { return mResource.Get(); }
    void SetResource(SensorResource* const& resource, int reason = 0);
    ExplosiveInstance* GetExplosive() const { return mExplosive.Get(); }
    void SetExplosive(ExplosiveInstance* const& charge, int reason = 0);
    SimpleAnimatingSkinnedMeshInstance* GetAnimation() const { return mAnimation.Get(); }
    void SetAnimationAttribute(SimpleAnimatingSkinnedMeshInstance* const& animation, int reason = 0);
    int32_t GetState() const { return mState; }
    float GetHealth() const { return mHealth; }
    int32_t GetGroupId() const { return mGroupId; }
    void SetGroupId(int32_t group) { mGroupId = group; }
    Entity* GetOwner() const { return mOwner; }
    void SetOwner(Entity* owner) { mOwner = owner; }
    CoreObject* GetAttachedObject() const { return mAttachedObject; }
    Entity* GetAttachedEntity() const { return mAttachedEntity; }

    // A state a record may hold.
    static bool IsValidState(int32_t state) { return state >= kSwitchedOn && state <= kSpent; }

protected:
    void OnInit(MsgInit& message);
    void OnTriggerEvent(MsgTriggerEvent& message);
    // The rule SwitchOn and SwitchOnGroup apply to one sensor.
    void ApplySwitch(bool on);
    // What a derived kind adds to the record, read (and applied only when whole and valid) before the state is
    // applied; false when the stream failed. Nothing here.
    virtual bool LoadRecordTail(CheckpointStream& stream);

    Counted<SensorResource> mResource;
    Box mLocalBounds = Box::Empty;
    Counted<ExplosiveInstance> mExplosive;
    Entity* mOwner = nullptr;
    int32_t mState = kSpent;
    float mHealth = 100.0f;
    int32_t mGroupId = 0;
    Entity* mAttachedEntity = nullptr;
    CoreObject* mAttachedObject = nullptr;
    Vector3 mAttachedPosition;
    Counted<SimpleAnimatingSkinnedMeshInstance> mAnimation;
};
