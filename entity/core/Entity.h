#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/StateObject.h"
#include "core/world/WorldNode.h"
#include "entity/core/EntityKdRecord.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>
#include <memory>

class ActorAction;
class CheckpointStream;
class DrawableEntity;
struct EntityHitQuery;
class HitInfo;
class MsgInit;
class ObjectDatabase;
class ObjectMover;
class SoundResource;
struct ControlState;
struct DrawableRenderState;
struct DrawRecord;
struct RenderView;
struct StreamingRequest;
struct UsePlacement;

// The base of every object in a level that is updated each frame and can be hit: pickups, projectiles, sensors, use
// areas, animated entities, actors, vehicles. A world node (its transform is the entity's placement) with a state
// part for checkpoints, a name, an alive flag, its orientation and velocity, the entity flag word (EntityFlags.h),
// a mover, cached world bounds, a drawable through which the visibility system shows it, its record in the entity
// manager's kd-tree, the sounds it started, its AI faction and the vehicle it rides in.
//
// Its virtual operations are the contract between the entity manager's passes, drawing and visibility, the damage
// code and every derived class; the pure ones are answered by each concrete class. What lies above the entities
// (the game system, its sound player, the AI manager) is reached through their services and skipped while none is
// installed. Registered as "Entity", abstract. Main thread only.
class Entity : public WorldNode, public StateObject
{
    DROVMARK_DECLARE_CLASS(Entity)

public:
    // The world node's flags bit set when the transform changed and cleared when the world bounds are computed again.
    static constexpr uint32_t kFlagBoundsDirty = 0x10000;
    // Entities start their own sounds in this group.
    static constexpr int kSoundGroup = 6;
    static constexpr uint16_t kNoWaypoint = 65535;

    Entity();
    // Releases the mover (ReleaseMover), the vehicle and the AI faction and gives up the sound handles.
    ~Entity() override;

    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // The entity's own name, or its class's while it has none.
    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }
    // The attribute sweep, then the vehicle.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    // Lets go of the vehicle, the sounds (which play out detached), the mover and the drawable.
    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    // The node's SetChanged, then OnTransformChanged and OnMoved.
    void SetChanged() override;

    // The distance beyond which the entity is not drawn; -1 or 3.4028235e38 for none.
    virtual float GetDrawDistance() = 0;
    // The vehicle (or mounted weapon) the entity occupies, counted; null clears it.
    virtual void SetVehicle(CoreObject* vehicle);
    // Hands the entity's geometry to a view's render queue, through its drawable.
    virtual void AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable) = 0;
    // Draws the entity now; nothing here.
    virtual void Render(RenderView* view, DrawableEntity& drawable);
    // Bounds in the entity's own space.
    virtual const Box* GetLocalBounds() = 0;
    // The local bounds taken into world space, cached until the transform changes.
    virtual const Box* GetWorldBounds();
    // Marks the bounds dirty and tells the visibility system and the entity manager the entity moved, once per
    // change.
    virtual void OnTransformChanged();
    // Asks for the data the entity will need to draw; nothing here.
    virtual void Precache(StreamingRequest* request);
    // Whether the entity manager keeps it in its update list: true here.
    virtual bool IsUpdated() { return true; }
    // Whether a dead entity stays among the dead bodies rather than being removed: false here.
    virtual bool KeepAfterDeath() { return false; }
    // Not alive and in no vehicle.
    virtual bool IsRemovable();
    virtual float GetDamageMultiplier(int zone);
    // Only a forced hit has an effect here: it kills; the answer is whether the entity was alive.
    virtual bool ReceiveHit(const HitInfo& hit);
    virtual void Kill();
    // Tests a hit query (EntityHitQuery.h) against the entity's own shape and fills the hit in world space; an entity
    // without a shape of its own is never hit.
    virtual bool IntersectRay(EntityHitQuery& query);
    // Starts the resource's sound at the centre of the entity's bounds, following the entity.
    virtual void PlaySound(SoundResource* resource);
    // Stops every sound of the entity from the resource.
    virtual void CancelSound(SoundResource* resource);
    // Stops every sound of the entity whose group shares a bit with the mask.
    virtual void CancelSoundsOfKind(uint32_t mask);
    // The velocity, which callers read and write in place.
    virtual Vector3* GetVelocity() { return &mVelocity; }
    // A per-class constant (the greatest speed of some classes).
    virtual float GetTuningValue() = 0;
    // Replaces the faction field and tells the AI.
    virtual void SetFactionBits(uint32_t bits);
    // How the AI sees the entity: nobody here.
    virtual AIObjectRef GetAIObjectRef();
    // The use hooks of usable objects: a part of the object, a notification, where the user stands to use it,
    // whether it takes the user now for that kind of use, and the action that starts the use. Nothing here.
    virtual void* InteractionHook1();
    virtual void InteractionHook2();
    virtual bool InteractionHook3(Entity* user, UsePlacement& placement);
    virtual bool InteractionHook4(Entity* user, int kind);
    virtual ActorAction* InteractionHook5(Entity* user, int kind, ControlState& state);
    // Without a mover, holds and attaches what CreateMover makes.
    virtual void EnsureMover();
    // The class's own mover; none here.
    virtual ObjectMover* CreateMover();
    // Detaches the mover, takes it out of the object database (unless the database is being cleared) and lets go.
    virtual void ReleaseMover();
    // SetPlacement, the velocity cleared when asked; the mover's answer to the teleport, else the velocity.
    virtual Vector3* Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity);
    // Drops the sounds that have finished.
    virtual void Update(float dt);
    // The entity manager's phases 0, 1 and 3.
    virtual void UpdatePhase(int phase, float dt) = 0;
    virtual void LateUpdate(float dt) = 0;
    virtual void PostUpdate(float dt);
    // Told after every change of the transform; nothing here.
    virtual void OnMoved();
    // Once per active camera and frame.
    virtual void UpdateForView(const Vector3& position, const Vector3& axis, bool firstView, float* result) = 0;
    // Stops every sound of the entity whose group shares a bit with 7.
    virtual void StopAllSounds();

    // The faction relations. An entity of faction ENEMY is hostile to all and one of FRIEND to none; any other is
    // hostile to a different faction field.
    bool IsEnemyOf(uint32_t otherFlags) const;
    bool IsFriendOf(uint32_t otherFlags) const { return !IsEnemyOf(otherFlags); }
    // The AI manager's faction for the faction field, cached and counted; null for an unnamed field or without an AI
    // manager.
    CoreObject* GetAIFaction();
    // Holds the mover (counted) after releasing the one held; the mover already held is kept as it is.
    void SetMover(ObjectMover* mover);
    // Places the entity and marks it changed.
    void SetPlacement(const Vector3& position, const Quaternion& rotation);
    // The mover's waypoint when there is a mover, cached.
    uint16_t GetNavWaypointId();
    // Takes the orientation and yaw from the node's transform, applies the attributes, makes the mover and marks the
    // entity changed: the MsgInit step, also called by classes that make their own model.
    void InitPlacement();
    // The checkpoint record: alive, visible, transform, velocity, flags, the mover's class and the mover's record.
    // LoadState refuses a record it cannot take whole (a truncated one, a mover class that is unknown or not a
    // mover, a placement or velocity that is not a finite number) with a report, failing the stream and changing
    // nothing.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;
    // Shows the entity through a drawable in the visibility system with the render state, or takes it out. False
    // when there was nothing to take out.
    bool SetDrawable(bool shown, const DrawableRenderState& state);
    // A sound of exactly that group is still playing.
    bool IsPlayingSoundOfKind(uint32_t kind);
    // Adds a started sound to the list, keeping at most its mute group's slot count of that group; ignores -1.
    void AddSoundHandle(int handle);

    // Script methods.
    bool IsPlayer() const;
    bool IsUCF() const;
    bool IsDraskari() const;
    // Sets the faction of the text (ParseRelationFlags) when it differs from the current one.
    void SetFaction(const char* text);
    // Kill.
    void Die();
    // Queues the entity for removal unless the current checkpoint holds it; nothing without a game system.
    void Remove();
    ObjectMover* GetMover() const { return mMover.Get(); }

    bool IsAlive() const { return mAlive; }
    // The entity flag word (EntityFlags.h), not the world node's flags.
    uint32_t GetFlags() const { return mEntityFlags; }
    void SetFlags(uint32_t flags) { mEntityFlags = flags; }
    const String& GetOwnName() const { return mName; }
    float GetYaw() const { return mYaw; }
    const Quaternion& GetRotation() const { return mRotation; }
    Vector3 GetPosition() const { return mLocalTransform.GetTranslation(); }
    float GetHeight() const { return mHeight; }
    float GetRadius() const { return mRadius; }
    CoreObject* GetVehicle() const { return mVehicle.Get(); }
    DrawableEntity* GetDrawable() const { return mDrawable.get(); }
    EntityKdRecord& GetKdRecord() { return mKdRecord; }
    const Array<int32_t>& GetSoundHandles() const { return mSounds; }
    // The use words: the kinds of use the entity offers, and the kinds of usable objects it can use. A user uses an
    // entity in the lowest bit the two share.
    uint32_t GetUsableAs() const { return mUsableAs; }
    void SetUsableAs(uint32_t bits) { mUsableAs = bits; }
    uint32_t GetCanUse() const { return mCanUse; }
    void SetCanUse(uint32_t bits) { mCanUse = bits; }
    bool IsBoundsDirty() const { return (mFlags & kFlagBoundsDirty) != 0; }

protected:
    // The MsgInit handler.
    void OnInit(MsgInit& message);
    // Destroys and forgets every handle the predicate picks, keeping the order of the others.
    template <typename Predicate>
    void DestroySounds(Predicate picks);

    String mName;
    bool mAlive = true;
    float mYaw = 0.0f;
    Quaternion mRotation = Quaternion::Identity;
    Vector3 mVelocity;
    uint32_t mEntityFlags = 0;
    uint16_t mNavWaypoint = kNoWaypoint;
    float mHeight = 0.0f;
    float mRadius = 0.0f;
    Counted<ObjectMover> mMover;
    Box mWorldBounds = Box::Empty;
    std::unique_ptr<DrawableEntity> mDrawable;
    EntityKdRecord mKdRecord;
    // Set once the entity has left its database: what still holds it (a script, a checkpoint) may move it, but the
    // removal sweep took it out of the manager's tree and nothing would take it out again.
    bool mLeftDatabase = false;
    Array<int32_t> mSounds;
    Counted<CoreObject> mAIFaction;
    Counted<CoreObject> mVehicle;
    uint32_t mUsableAs = 0;
    uint32_t mCanUse = 0;
};
