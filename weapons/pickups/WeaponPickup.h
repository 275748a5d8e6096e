#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "entity/core/Entity.h"
#include "entity/services/AICollectableObject.h"
#include "weapons/pickups/PickupResource.h"

#include <cstdint>

class Actor;
class ObjectDatabase;
class WeaponResource;

// A weapon lying in the level, as the designer describes it: its name is the weapon's (that of a "WeaponResource"
// and, for the AI, of a weapon type), the rounds for its first and second fire mode, and the "PickupResource"
// settings (mesh, sound, HUD texture, respawn time). Registered as "WeaponPickupResource".
class WeaponPickupResource : public PickupResource
{
    DROVMARK_DECLARE_CLASS(WeaponPickupResource)

public:
    // Below this priority a request also streams the weapon itself.
    static constexpr uint16_t kWeaponStreamingPriority = 4000;

    // A "WeaponPickupInstance".
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }
    // The weapon resource of the same name, looked up in the level's database the first time and kept.
    WeaponResource* GetWeapon();

    int32_t mNumPrimAmmo = 0;
    int32_t mNumSecAmmo = 0;

private:
    Counted<WeaponResource> mWeapon;
};

// The first weapon pickup resource of the database (the level's when null) whose name is the weapon's, without regard
// to case; null when none.
WeaponPickupResource* FindWeaponPickupResource(const String& weaponName, ObjectDatabase* database = nullptr);

// A weapon lying in the level, taken with the use action by a player standing at it. What it gives depends on what the
// player carries (Actor::EvaluateWeaponPickup): only ammunition for the same weapon (0; the pickup stays until all its
// rounds went), the weapon with the pickup's rounds (1), or the weapon in place of the current one (2), which then
// lies here with its own rounds, offered in turn. A taken pickup draws nothing and, when its placed resource's respawn
// time is 0 or more, comes back once more than that has passed. The machine that decides (IsAuthoritative) gives;
// another machine of an online game takes the pickup away at once and waits for the host's event. Registered as
// "WeaponPickupInstance" (parent "Entity", with the AI's collectable part). Main thread only.
class WeaponPickupInstance : public Entity, public AICollectableObject
{
    DROVMARK_DECLARE_CLASS(WeaponPickupInstance)

public:
    // The use kind weapon pickups offer (the users' bit 0x4).
    static constexpr uint32_t kUsableAsWeaponPickup = 0x4;
    static constexpr int kEffectSoundGroup = 6;
    static constexpr int kCombatSoundGroup = 4;
    // The distance at which the weapon's registered sounds are heard.
    static constexpr float kSoundDistance = 15.0f;
    static constexpr float kCollectableHalfSize = 0.5f;
    static constexpr float kBoundsHeight = 2.0f;
    static constexpr float kBoundsRadius = 0.5f;
    // The most ammunition entries a restored record may hold (a weapon has two fire modes; its pickup never more).
    static constexpr int32_t kMaxRestoredAmmoEntries = 8;
    static constexpr int32_t kMaxRestoredRounds = 1000000;
    // The results of Actor::EvaluateWeaponPickup.
    static constexpr int kResultAmmo = 0;
    static constexpr int kResultNewWeapon = 1;
    static constexpr int kResultSwap = 2;
    static constexpr int kResultNothing = 3;

    WeaponPickupInstance();
    // Forgets the AI knowledge and lets go of the placed resource, the rounds and the resource.
    ~WeaponPickupInstance() override;

    // Stops the sounds kept for the pickup when the resource changes; a new one registers its weapon's sounds.
    void SetResource(WeaponPickupResource* resource);
    WeaponPickupResource* GetResource() const { return mResource.Get(); }
    WeaponPickupResource* GetPlacedResource() const { return mPlacedResource.Get(); }
    const Array<int32_t>& GetAmmo() const { return mAmmo; }
    float GetCollectionTime() const { return mCollectionTime; }
    float GetRespawnTime() const { return mRespawnTime; }

    // Gives what the result says (see the class); also what the host's event applies on other machines.
    void GiveTo(Entity* actor, int result);
    // Other machines, told by the host: the pickup is taken.
    void MarkTaken();
    // What the pickup offered before a touch this machine predicted: the resource (null: none) and its rounds.
    void RestoreOffer(WeaponPickupResource* resource, const Array<int32_t>& ammo);
    // A resource or a placed resource.
    virtual bool HasResource();
    virtual bool CanRespawn();
    // The placed resource back with its rounds, shown, and the spawn event sent.
    virtual void Respawn();
    // Whether the weapon's models are in the streaming cache (third- and first-person model sets); true without a
    // streaming manager or a weapon.
    bool IsWeaponResident();

    // Entity.
    // The sounds registered for the pickup go with it, then the entity's removal.
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    float GetDrawDistance() override;
    void AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable) override;
    const Box* GetLocalBounds() override;
    void Precache(StreamingRequest* request) override;
    bool KeepAfterDeath() override { return false; }
    // Weapon pickups never die, so the entity manager never removes them.
    bool IsRemovable() override { return false; }
    bool ReceiveHit(const HitInfo&) override { return false; }
    float GetTuningValue() override { return 0.0f; }
    // The use information: for a player allowed to pick up who does not carry the weapon already, a box around the
    // pickup (prompt 7).
    bool InteractionHook3(Entity* user, UsePlacement& placement) override;
    // A player allowed to pick up whose capsule meets the pickup's world box.
    bool InteractionHook4(Entity* user, int kind) override;
    // Takes what the user's pickup decision gives; never starts an action.
    ActorAction* InteractionHook5(Entity* user, int kind, ControlState& state) override;
    // On the deciding machine, once taken: the respawn when its time has passed.
    void Update(float dt) override;
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}
    // The entity's state, the resource's id, the count of rounds and each entry. A record with a count outside 0 to
    // kMaxRestoredAmmoEntries, a negative or huge entry or an id that names no weapon pickup resource fails the
    // stream and leaves the pickup as it was.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // AICollectableObject.
    String GetCollectableName() override;
    void GetCollectableBounds(Box& bounds) override;
    Entity* GetCollectableEntity() override { return this; }
    bool OffersAmmo() override { return mAmmo.GetCount() != 0; }
    bool OffersWeapon() override { return true; }
    void GetFireModeNames(Array<String>& names) override;

    void OnInit(MsgInit& message);

private:
    bool IsPlayerAllowedToPickUp(Entity* user) const;
    void RegisterWeaponSounds();
    void StopOwnerSounds();
    void ResetAmmo(const WeaponPickupResource* resource);
    // Emptied, no resource, the collection time stamped when it may come back, forgotten by the AI.
    void Take();
    void ForgetByAI();
    StaticMeshResource* GetMesh() const;
    void SetResourceAttribute(WeaponPickupResource* resource) { SetResource(resource); }
    WeaponPickupResource* GetResourceAttribute() const { return mResource.Get(); }

    Counted<WeaponPickupResource> mResource;
    Array<int32_t> mAmmo;
    float mCollectionTime = 0.0f;
    float mRespawnTime = -1.0f;
    Counted<WeaponPickupResource> mPlacedResource;
    Box mLocalBounds = Box::Empty;
};
