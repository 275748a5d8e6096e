#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "entity/core/Entity.h"
#include "entity/services/AICollectableObject.h"

#include <cstdint>

class AmmoPickupResource;
class AreaTrigger;
class HandGrenadePickupResource;
class HealthPickupResource;
class MsgInit;
class MsgTriggerEvent;
class ObjectDatabase;
class PickupResource;
class SendEventFunction;
class StaticMeshResource;

// An object lying in the level that an actor collects by walking into it. It shows a static mesh and sits inside an
// invisible sphere: its own area trigger, whose activity the level's one shared "Pickup" send-event function turns
// into a MsgTriggerEvent to every pickup; each pickup reacts only to its own trigger. The first actor that touches it
// and wants its contents gets them (on the machine that decides, IsAuthoritative; another machine of an online game
// hides the pickup at once and waits for the host's event), then the pickup plays its sound, hides and, when its
// resource's respawn time is greater than 0, comes back that long after on the deciding machine; otherwise it dies
// and, unless a respawn time of 0 keeps it, the entity manager removes it. Registered as "Pickup" (parent "Entity",
// with the AI's collectable part); the kinds below hold what it gives. Main thread only.
class Pickup : public Entity, public AICollectableObject
{
    DROVMARK_DECLARE_CLASS(Pickup)

public:
    static constexpr const char* kTriggerFunctionName = "Pickup";
    static constexpr const char* kEventName = "Pickup";
    // Pickups start their sounds in the "Effect" group.
    static constexpr int kEffectSoundGroup = 6;
    // The trigger sphere reaches this far beyond half the mesh box's diagonal.
    static constexpr float kTriggerMargin = 0.25f;
    // The half size of the box the AI sees around the pickup.
    static constexpr float kCollectableHalfSize = 0.5f;

    Pickup();
    // Forgets the AI knowledge and lets go of the area trigger, the function, the mesh and the resource.
    ~Pickup() override;

    void SetResource(PickupResource* resource);
    PickupResource* GetResource() const { return mResource.Get(); }
    void SetMesh(StaticMeshResource* mesh);
    StaticMeshResource* GetMesh() const { return mMesh.Get(); }
    AreaTrigger* GetAreaTrigger() const { return mAreaTrigger.Get(); }
    SendEventFunction* GetTriggerFunction() const { return mTriggerFunction.Get(); }
    float GetCollectionTime() const { return mCollectionTime; }
    float GetRespawnTime() const { return mRespawnTime; }
    int32_t GetNetworkIndex() const { return mNetworkIndex; }
    void SetNetworkIndex(int32_t index) { mNetworkIndex = index; }
    // Whether the area trigger is among the trigger manager's functions (it looks for entities only then).
    bool IsTriggerListed() const { return mTriggerListed; }

    // The pickup's own operations.
    // Contents back from the resource (in the kinds), the trigger back in the manager, shown. The alive flag stays.
    virtual void Respawn();
    // A resource whose respawn time is 0 or more.
    virtual bool CanRespawn();
    virtual bool IsEmpty() = 0;
    // Answers whether the message was handled; the base collects at once.
    virtual bool OnTouched(MsgTriggerEvent& message);
    // Gives the contents to the actor and collects.
    virtual void GiveTo(Entity* actor) = 0;

    // The sound, then waiting (respawn time above 0: the time stamped and the trigger out of the manager) or dead,
    // hidden, and forgotten by the AI.
    void Collect();
    // Taken on another machine, as an online game's replicated amount tells a console that was not there: hidden, out
    // of the trigger manager and forgotten by the AI, its collection time stamped; no sound and no notice.
    void Withdraw();
    // Where the decisions are taken: the game system's authority, true without a game system.
    static bool IsDeciding();

    // Entity.
    // Out of the shared function, the area and its trigger out of the database (the function too when only this
    // pickup and the database still hold it), forgotten by the AI; then the entity's removal.
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    float GetDrawDistance() override;
    void AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable) override;
    const Box* GetLocalBounds() override;
    void Precache(StreamingRequest* request) override;
    // Dead and unable to respawn.
    bool IsRemovable() override;
    // A pickup takes no hits.
    bool ReceiveHit(const HitInfo&) override { return false; }
    float GetTuningValue() override { return 0.0f; }
    // Places the pickup and fits its trigger sphere around it.
    Vector3* Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity) override;
    // While hidden, on the deciding machine: respawns once more than the respawn time has passed since it was
    // collected.
    void Update(float dt) override;
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}
    // The entity's state; the kinds add their amount.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // AICollectableObject.
    String GetCollectableName() override { return GetName(); }
    void GetCollectableBounds(Box& bounds) override;
    Entity* GetCollectableEntity() override { return this; }

    // The placed pickup's set-up; the kinds run theirs first.
    void OnInit(MsgInit& message);
    void OnTriggerEvent(MsgTriggerEvent& message);

protected:
    // The kinds' default mesh: the static mesh of that name in the database, when the pickup has neither a mesh nor a
    // resource.
    void UseDefaultMesh(ObjectDatabase* database, const char* meshName);
    // The message comes from the pickup's own trigger, with an actor as instigator.
    bool IsOwnTouchByActor(MsgTriggerEvent& message) const;
    void ForgetByAI();
    // The kinds' checkpoint record: the entity's, then the amount's 4 bytes. A record whose amount fails the check
    // fails the stream and puts the entity's state back as it was.
    void SaveAmount(CheckpointStream& stream, const void* amount);
    bool LoadAmount(CheckpointStream& stream, void* amount, bool (*isSound)(const void* amount));
    // After a restore, the trigger's membership and the collection time follow the restored visibility.
    void AfterRestore();

    Counted<PickupResource> mResource;
    Counted<StaticMeshResource> mMesh;
    Counted<SendEventFunction> mTriggerFunction;
    Counted<AreaTrigger> mAreaTrigger;
    float mCollectionTime = 0.0f;
    float mRespawnTime = -1.0f;
    int32_t mNetworkIndex = -1;
    bool mTriggerListed = true;

private:
    void CreateAreaTrigger(ObjectDatabase* database);
    void SetupAreaTrigger();
    void FindTriggerFunction(ObjectDatabase* database);
    void ComputeBounds();
    void ListTrigger(bool listed);
    StaticMeshResource* GetMeshAttribute() const { return mMesh.Get(); }
    void SetMeshAttribute(StaticMeshResource* mesh) { SetMesh(mesh); }
    SendEventFunction* GetTriggerFunctionAttribute() const { return mTriggerFunction.Get(); }
    void SetTriggerFunctionAttribute(SendEventFunction* function);
    AreaTrigger* GetAreaTriggerAttribute() const { return mAreaTrigger.Get(); }
    void SetAreaTriggerAttribute(AreaTrigger* trigger);
};

// Health: the percentage of the collector's maximum health still in the pickup (0 once taken). Registered as
// "PickupHealth".
class PickupHealth : public Pickup
{
    DROVMARK_DECLARE_CLASS(PickupHealth)

public:
    static constexpr float kStartAmount = 100.0f;
    static constexpr float kDefaultAmount = 50.0f;
    // The most a restored record may hold, in per cent.
    static constexpr float kMaxRestoredAmount = 100000.0f;

    PickupHealth();

    // Stores the amount and hands it to the online game's replicated health pickup.
    void SetAmount(float amount);
    float GetAmount() const { return mAmount; }

    void Respawn() override;
    bool IsEmpty() override { return mAmount == 0.0f; }
    bool OnTouched(MsgTriggerEvent& message) override;
    // Adds the percentage of the maximum health (the actor clamps it); the rest is lost.
    void GiveTo(Entity* actor) override;
    bool OffersHealth() override { return true; }
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    void OnInitHealth(MsgInit& message);

private:
    void SetAmountAttribute(float amount) { mAmount = amount; }
    float GetAmountAttribute() const { return mAmount; }

    float mAmount = kStartAmount;
};

// Ammunition: the clips still in the pickup for the fire modes of its weapon type. Registered as "PickupAmmo".
class PickupAmmo : public Pickup
{
    DROVMARK_DECLARE_CLASS(PickupAmmo)

public:
    static constexpr int32_t kMaxRestoredAmount = 100000;

    int32_t GetAmount() const { return mAmount; }
    void SetAmount(int32_t amount) { mAmount = amount; }
    int32_t GetWeaponType() const { return mWeaponType; }

    void Respawn() override;
    bool IsEmpty() override { return mAmount == 0; }
    bool OnTouched(MsgTriggerEvent& message) override;
    void GiveTo(Entity* actor) override;
    bool OffersAmmo() override { return true; }
    void GetFireModeNames(Array<String>& names) override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    void OnInitAmmo(MsgInit& message);
    // The first ammunition-pickup resource of the database for the pickup's weapon type.
    AmmoPickupResource* FindResourceForType(ObjectDatabase* database) const;

private:
    int32_t mAmount = 0;
    int32_t mWeaponType = 4;
};

// Hand grenades: the grenades still in the pickup. Registered as "PickupHandGrenades".
class PickupHandGrenades : public Pickup
{
    DROVMARK_DECLARE_CLASS(PickupHandGrenades)

public:
    static constexpr int32_t kGrenadeWeaponType = 13;
    static constexpr int32_t kMaxRestoredAmount = 100000;

    int32_t GetAmount() const { return mAmount; }
    void SetAmount(int32_t amount) { mAmount = amount; }

    void Respawn() override;
    bool IsEmpty() override { return mAmount == 0; }
    bool OnTouched(MsgTriggerEvent& message) override;
    void GiveTo(Entity* actor) override;
    bool OffersHandGrenades() override { return true; }
    void GetFireModeNames(Array<String>& names) override;
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    void OnInitGrenades(MsgInit& message);

private:
    int32_t mAmount = 2;
};
