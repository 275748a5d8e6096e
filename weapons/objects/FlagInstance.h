#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "entity/actor/ActorAction.h"
#include "entity/core/Entity.h"
#include "entity/services/AICollectableObject.h"
#include "weapons/triggers/UseArea.h"

#include <cstdint>
#include <memory>

class Actor;
class FlagInstance;
class HomeBaseInstance;
class MsgInit;
class SoundResource;
class StaticMeshResource;

// Where a flag is (stored as a 32-bit signed integer).
enum class FlagState : int32_t
{
    InBase = 0,
    Carried = 1,
    Lying = 2,
};

// What a flag looks like and sounds like for each side: one mesh for a neutral flag, and for UCF and Draskari a
// standing and a carried mesh and the sounds played on the actor that grabs, drops or secures it. Registered as
// "FlagResource" (parent "Resource").
class FlagResource : public Resource
{
    DROVMARK_DECLARE_CLASS(FlagResource)

public:
    static constexpr uint32_t kClassFlags = 1;

    // A FlagInstance holding this resource (and neutral).
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    // By the faction bits: UCF and Draskari choose their group; any other side has the neutral mesh and no sounds.
    StaticMeshResource* GetMesh(uint32_t faction, bool carried) const;
    SoundResource* GetGrabSound(uint32_t faction) const;
    SoundResource* GetDroppedSound(uint32_t faction) const;
    SoundResource* GetWinSound(uint32_t faction) const;
    // The five meshes (not the sounds).
    void RequestStreaming(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds);

    Counted<StaticMeshResource> mNeutralMesh;
    Counted<StaticMeshResource> mUcfStandingMesh;
    Counted<StaticMeshResource> mUcfCarriedMesh;
    Counted<SoundResource> mUcfGrabSound;
    Counted<SoundResource> mUcfDropSound;
    Counted<SoundResource> mUcfWinSound;
    Counted<StaticMeshResource> mDraskariStandingMesh;
    Counted<StaticMeshResource> mDraskariCarriedMesh;
    Counted<SoundResource> mDraskariGrabSound;
    Counted<SoundResource> mDraskariDropSound;
    Counted<SoundResource> mDraskariWinSound;
};

// The run of one carry, from the grab until the flag is secured, dropped or its carrier gone: the flag owns it (the
// actor does not run it as its action). Each frame it puts the flag on the carrier's "flag" bone (its own origin
// without one) on every machine; where the game is authoritative it drops the flag when the carrier is dead and
// secures it in the first free base of the carrier's side it reaches. A carry ended by a received event finishes at
// the next update. Its destruction (the flag or the carrier leaving) drops a flag still carried.
class FlagCarrier final : public ActorAction
{
public:
    // FlagCarrierState.
    static constexpr int32_t kNew = 0;
    static constexpr int32_t kCarrying = 1;
    static constexpr int32_t kEnding = 2;
    static constexpr int32_t kFinished = 3;

    FlagCarrier(FlagInstance* flag, Actor* carrier);
    ~FlagCarrier() override;

    bool Update(float dt) override;
    bool AllowsFiring(int) override { return true; }
    bool HandleAnimationEvent(const String&, bool) override { return false; }
    int GetWantedWeaponIndex() override { return mWeaponIndex; }
    void End() override { Detach(); }

    // Lets the carrier go: its carried-flag slot cleared and a flag still carried dropped where it is (the drop is
    // broadcast where the game is authoritative).
    void Detach();
    // A received drop or capture: the carry ends at the next update.
    void EndRemotely();

    Actor* GetCarrier() const { return mCarrier.Get(); }
    int32_t GetCarryState() const { return mCarryState; }
    void SetCarryState(int32_t state) { mCarryState = state; }
    int32_t GetBone() const { return mBone; }
    void SetBone(int32_t bone) { mBone = bone; }
    void SetWeaponIndex(int32_t index) { mWeaponIndex = index; }
    Array<Counted<HomeBaseInstance>>& GetBases() { return mBases; }

private:
    Counted<FlagInstance> mFlag;
    int32_t mCarryState = kNew;
    Counted<Actor> mCarrier;
    int32_t mBone = -1;
    int32_t mWeaponIndex = -1;
    Array<Counted<HomeBaseInstance>> mBases;
    bool mEnded = false;
};

// A multiplayer objective that an actor grabs by touching it (their boxes overlap), carries on its body and secures
// in a home base of its own side; a faction earns a point for every 15 s (strictly more) a flag sits in one of its
// bases, and its Objectives count the flags secured there. A carrier that dies drops the flag where it is; a flag
// left lying away from home for more than 30 s goes back to where the level placed it. Every decision (drop,
// capture, return, points, the events of game events 9 to 12 and the change of the factions' Objectives) is taken
// only where the game is authoritative; the other machines apply the same changes through the remote entry points
// when the events arrive, and a grab runs there only while a received event is applied.
//
// Faction bits: 0 after construction, neutral (0x400, ENEMY: anyone not FRIEND may grab it) from MsgInit on, the
// carrier's while carried and the base's while secured. Shows the resource's mesh for its side (the carried one
// while a carry runs); without resource or mesh it draws nothing and its local bounds are the unit box. The actor's
// use search sees it through the entity's use word (bit 1). Checkpoint record: the use area's (the entity's, then its
// 37 bytes), then the state (i32,
// a carried flag is saved as lying: no carry is restored), the return and base-points timers (f32, finite, at least
// 0) and the base it sits in (an object identifier, none unless in a base); a record outside these ranges is
// refused as corrupt and changes nothing. Registered as "FlagInstance" (parent "UseArea", with the AI's collectable
// part). Main thread only.
class FlagInstance : public UseArea, public AICollectableObject
{
    DROVMARK_DECLARE_CLASS(FlagInstance)

public:
    static constexpr uint32_t kClassFlags = 2;
    static constexpr uint32_t kNeutral = 0x400;
    static constexpr uint32_t kUseKind = 1;
    static constexpr int kSoundGroup = 6;
    static constexpr float kSoundRangeScale = 1.25f;
    static constexpr float kPointInterval = 15.0f;
    static constexpr float kReturnTime = 30.0f;
    // A flag this near its home position (squared distance) lies at home.
    static constexpr float kHomeDistanceSquared = 1e-12f;
    static constexpr float kCollectableHalfSize = 0.5f;
    static constexpr const char* kBoneName = "flag";
    // The use description's code (its first field and the one after the approach limits).
    static constexpr int32_t kUseCode = 6;
    // The notices, in the topic "Online".
    static constexpr const char* kUcfTakenNotice = "UCFHaveTakenFlag";
    static constexpr const char* kDraskariTakenNotice = "DRKHaveTakenFlag";
    static constexpr const char* kDroppedNotice = "FlagDropped";
    static constexpr const char* kUcfSecuredNotice = "UCFSecuredFlag";
    static constexpr const char* kDraskariSecuredNotice = "DRKSecuredFlag";
    static constexpr const char* kReturnedNotice = "FlagReturned";

    FlagInstance();
    ~FlagInstance() override;

    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    // The carry ended, the entity's removal, then (unless the whole database is being cleared) the flag's sounds.
    void OnRemovedFromDatabase(ObjectDatabase* database) override;

    // Keeps the resource and makes the flag neutral.
    void SetResource(FlagResource* resource);
    FlagResource* GetResource() const { return mResource.Get(); }
    // Shows the mesh of the side (carried while a carry runs), stores the state and marks the flag changed.
    void SetState(FlagState state);
    FlagState GetState() const { return mState; }
    // Into the base (its position, orientation and side, the state InBase); none takes it out of the base it had.
    void SetHomeBase(HomeBaseInstance* base);
    HomeBaseInstance* GetHomeBase() const { return mHomeBase; }
    // The base is going: the flag no longer names it.
    void ForgetHomeBase() { mHomeBase = nullptr; }
    FlagCarrier* GetCarrierRecord() const { return mCarrier.get(); }
    const Vector3& GetHomePosition() const { return mHomePosition; }
    float GetReturnTimer() const { return mReturnTimer; }
    float GetBasePointsTimer() const { return mBasePointsTimer; }

    // The entry points of received game events.
    void OnRemoteDrop(const Vector3& position, const Quaternion& orientation);
    void OnRemoteCapture(HomeBaseInstance* base, const Vector3& position, const Quaternion& orientation);
    void ReturnHome();

    // The notice of the key in the topic "Online", formatted with the description; shown with the notices' colour.
    void ShowNotice(const char* key);
    String GetNotice(const char* key);

    // Script methods.
    bool IsCarriedBy(CoreObject* actor);
    bool CanBeCollected(CoreObject* actor);
    void SetDescription(const char* description) { mDescription = String(description); }
    String GetDescription() { return mDescription; }

    // Entity.
    float GetDrawDistance() override;
    void AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable) override;
    const Box* GetLocalBounds() override;
    void Precache(StreamingRequest* request) override;
    float GetTuningValue() override { return 0.0f; }
    // The collectable part.
    void* InteractionHook1() override;
    // The use description.
    bool InteractionHook3(Entity* user, UsePlacement& placement) override;
    // Whether the actor may grab the flag now.
    bool InteractionHook4(Entity* user, int kind) override;
    // The grab; never an action of the actor's (the flag keeps the carry).
    ActorAction* InteractionHook5(Entity* user, int kind, ControlState& state) override;
    void Update(float dt) override;
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // AICollectableObject.
    String GetCollectableName() override { return GetName(); }
    void GetCollectableBounds(Box& bounds) override;
    Entity* GetCollectableEntity() override { return this; }

    void OnInit(MsgInit& message);

private:
    friend class FlagCarrier;

    bool Grab(Actor* actor);
    void RegisterSounds();
    StaticMeshResource* GetCurrentMesh() const;
    void DestroyCarrier();
    // The base named and held, the old one let go of and the flag the new one held made to forget it.
    void TakeHomeBase(HomeBaseInstance* base);
    void ForgetByAI();
    void SetResourceAttribute(FlagResource* resource) { mResource.Reset(resource); }
    FlagResource* GetResourceAttribute() const { return mResource.Get(); }

    Counted<FlagResource> mResource;
    Vector3 mHomePosition;
    float mReturnTimer = 0.0f;
    FlagState mState = FlagState::Lying;
    std::unique_ptr<FlagCarrier> mCarrier;
    HomeBaseInstance* mHomeBase = nullptr;
    float mBasePointsTimer = 0.0f;
    String mDescription;
    Box mUseBox = Box::Empty;
};
