#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "entity/actor/Actor.h"
#include "entity/actor/ActorAction.h"
#include "entity/face/FaceController.h"
#include "entity/humanoid/HitReactionController.h"
#include "entity/services/AIObjectRef.h"
#include "render/core/LightingRecord.h"

#include <cstdint>
#include <memory>

class CheckpointStream;
class MsgInit;
class ObjectMover;
struct AIStimulus;
struct ControlState;

// The actor with a human body, the base of every soldier and player character. It adds stances (prone 1, crouched
// 2, standing 4) with a height each, changed over 0.75 s (1.5 s between standing and prone) and refused when rising
// would not fit under what is above; the playable character its name names; animation state bits that time out;
// sprinting; the two perception stimuli by which the AI sees and hears it; the usable object it would use and the
// action it is running; idle expressions, blinks and lip sync for its face (FaceController); nine hit zones with their
// damage factors, buddy protection, stuns, kill notices, hit reactions (HitReactionController) and its death, after
// which its body stays 10 s before it may be removed (never a player's).
//
// The stance requests come from the control state's wanted stance; GetHeight is the taller of the stance in force
// and the one being changed to, so a rising humanoid is tall at once and a lowering one only when the change ends.
// What lies above the entities (the AI's stimulus pool, the network notices, the game's sound player) is reached
// through their services and skipped while none is installed. A humanoid resource gives the body its stance heights
// and damage factors when it is bound.
//
// Registered as "HumanoidActor", abstract: the game makes the third-person humanoid from a HumanoidActorResource.
// Main thread only.
class HumanoidActor : public Actor
{
    DROVMARK_DECLARE_CLASS(HumanoidActor)

public:
    static constexpr uint32_t kClassFlags = 42;
    // Stances.
    static constexpr int32_t kStanceProne = 1;
    static constexpr int32_t kStanceCrouch = 2;
    static constexpr int32_t kStanceStand = 4;
    static constexpr float kStanceChangeTime = 0.75f;
    static constexpr float kLongStanceChangeTime = 1.5f;
    // The headroom sweep is lifted this much off the ground and tests this collision group.
    static constexpr float kHeadroomLift = 0.05f;
    static constexpr uint32_t kHeadroomGroupMask = 0x04000000;
    // The actor's animation state bits the humanoid drives.
    static constexpr uint32_t kStateMoving = 0x1;
    static constexpr uint32_t kStateSprinting = 0x4;
    static constexpr uint32_t kStateHit = 0x10;
    static constexpr uint32_t kStateDie = 0x20;
    static constexpr uint32_t kStateStunned = 0x2000;
    // The actor's animation signal asking for a stance change.
    static constexpr uint32_t kSignalStanceChange = 0x1;
    // Animation variables.
    static constexpr int kMoveHeadingVariable = 0;
    static constexpr int kSpeedVariable = 1;
    static constexpr int kDeathLocationVariable = 10;
    static constexpr int kStunVariantVariable = 11;
    // The hit kind of a stun.
    static constexpr int32_t kStunHitKind = 16;
    // Hit zones; a zone outside 1..9 has factor 0 and the name "unknown".
    static constexpr int kZoneLeftChest = 1;
    static constexpr int kZoneRightChest = 2;
    static constexpr int kZoneBelly = 3;
    static constexpr int kZoneHead = 4;
    static constexpr int kZoneLeftArm = 5;
    static constexpr int kZoneRightArm = 6;
    static constexpr int kZoneLeftLeg = 7;
    static constexpr int kZoneRightLeg = 8;
    static constexpr int kZoneHelmet = 9;
    // How long a dead humanoid's body stays before it may be removed.
    static constexpr float kCorpseTime = 10.0f;
    // The longest player name a kill notice carries.
    static constexpr int kMaxNoticeName = 32;
    // Farther from every camera than this the face keeps its last pose.
    static constexpr float kFaceDistance = 4.5f;
    // The weapon type of a hand grenade's first fire mode.
    static constexpr int32_t kHandGrenadeType = 13;

    struct TimedStateBits
    {
        uint32_t mBits = 0;
        float mSecondsLeft = 0.0f;
    };
    struct AmmoPickup
    {
        int32_t mWeaponType = 0;
        int32_t mCount = 0;
    };

    HumanoidActor();
    // The action, the hit reaction, the pickups and the held references go, then the actor.
    ~HumanoidActor() override;

    // CoreObject and Entity.
    // Sets the playable character's bits from the name, then stores it.
    bool SetName(const String& name) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    // The actor's, then the face's resources.
    void Precache(StreamingRequest* request) override;
    void AddToRenderQueue(RenderView* view, Array<DrawRecord>& records, DrawableEntity& drawable) override;
    void Render(RenderView* view, DrawableEntity& drawable) override;
    // Never a player; not while the corpse timer runs; otherwise dead and in no vehicle.
    bool IsRemovable() override;
    float GetDamageMultiplier(int zone) override;
    bool ReceiveHit(const HitInfo& hit) override;
    // The entity's, then the push-out radius 0.5 and priority 1.
    void EnsureMover() override;
    // A humanoid mover in the level's database.
    ObjectMover* CreateMover() override;
    // The entity's, then push priority 0.
    void ReleaseMover() override;
    void Update(float dt) override;
    void UpdatePhase(int phase, float dt) override;
    void LateUpdate(float) override {}
    // The entity height follows GetHeight (the posed bounds do not set it, nor the radius, which is an attribute).
    void OnMoved() override;
    // The actor's; a humanoid resource also gives the body its stance heights and damage factors.
    void SetResource(EntityResource* resource) override;
    // The actor's reset, which checkpoint loading and respawning call.
    void StopAllSounds() override;
    // The animated entity's; a speech sound (kind 2) also starts its lip sync.
    void PlaySoundByName(const String& name, int kind) override;
    // The eye bone's position when the pose has one, else 0.94 of the height above the position.
    void ComputeEyeInfo() override;
    // The actor's; a new hand-grenade weapon goes to index 0 with the same weapon staying current.
    bool AddWeapon(const String& name, int primaryAmmo, int secondaryAmmo) override;
    // The playable character, 1 to 4, 0 for none.
    int GetCharacter() override;
    float GetMaxTurnSpeed() override;
    float GetMaxAimHeadingSpeed() override;
    float GetMaxAimPitchSpeed() override;
    const char* GetHitZoneName(int zone) override;
    void SetupHitZones() override;
    // Asks a running action first.
    void ApplyDamage(bool forced, float amount) override;
    // A running action that refuses the fire mode keeps it from firing; otherwise the actor's answer.
    bool CanFire(int fireMode) override;
    void OnDeath() override;
    void OnModelSetChanged(ModelSetBinding* binding) override;
    // While an action runs the set is the action's prefix followed by the name, or else by "Hands", and the action
    // says whether the animation state carries over. A switch that succeeds resets the view mode and the speed
    // factors; a player then moves at its weapon's factor for its character.
    bool SetModelSet(const String& name, bool keepIfSame, bool& stateKept, bool& skeletonChanged) override;
    bool TestCondition(CoreObject* sender, const String& name, int id) override;
    int OnAnimationEvent(CoreObject* sender, const String& text) override;

    // The humanoid's checkpoint record: the actor's, then the stance, the target stance and whether the held weapon
    // is drawn. A record refused anywhere changes nothing.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // The humanoid's own operations, in the order of its table.
    virtual bool SetMounted();
    // The height of the taller of the stance and the target stance.
    virtual float GetHeight();
    virtual void AddTimedStateBits(uint32_t bits, float seconds);
    virtual void RemoveTimedStateBits(uint32_t bits);
    virtual void UpdateTimedStateBits(float dt);
    virtual bool CanSprint();
    virtual bool Halt();

    // Stances. RequestStance answers the stance the control state now wants.
    int32_t RequestStance(int32_t stance);
    bool CanChangeStance(int32_t stance);
    // Without a check: the stance in force at once.
    void SetStance(int32_t stance);
    // Hands the count to weapon 0 when it is the hand-grenade weapon; the count, or 0.
    int GiveHandGrenades(int count);

    // Use of objects. The searches set the use candidate (null when there is none). A humanoid without AI agent
    // takes the nearest entity overlapping it that offers a kind of use it can use and accepts it in the lowest
    // common kind, unless an earlier candidate's use word is the greater (compared as signed). One driven by an AI
    // agent takes the objective flag it may take.
    void FindUsableObject(uint32_t canUse);
    void FindAIUsableObject(uint32_t canUse);
    // Ladders and ropes set these while they hold the humanoid; both act only on an actor mover. AttachToClimbable
    // gives the mover's mode (3 while climbing: displacements without collision tests; 1 to walk again, sliding
    // along collisions); SetClimbing(false) turns gravity off with no vertical speed, SetClimbing(true) turns it on
    // again, falling at 0.1 m/s.
    void AttachToClimbable(int32_t moveMode);
    void SetClimbing(bool gravity);

    // Script methods.
    CoreObject* GetFlag() const { return mCarriedFlag.Get(); }
    // "Use": moves the humanoid to where the entity says it is used from and starts its action as if the use button
    // had just been pressed. False while an action runs or when the entity refuses the placement or the humanoid.
    bool UseEntity(Entity* entity);
    // "AddAmmoPickup": records the ammunition of the weapon type of the name (without regard to case) and the count;
    // nothing for a name no weapon type has. "AddWeaponPickup": records the weapon-pickup resource that gives the
    // weapon, held; nothing when none is loaded.
    void AddAmmoPickup(const String& weaponTypeName, int count);
    void AddWeaponPickup(const String& weaponName);

    // Accessors.
    int32_t GetStance() const { return mStance; }
    int32_t GetTargetStance() const { return mTargetStance; }
    float GetStanceTimer() const { return mStanceTimer; }
    // The control state of the top controller, else the shared default one (reset).
    ControlState& CurrentControlState();
    bool IsMounted() const { return mMounted; }
    float GetStandHeight() const { return mStandHeight; }
    float GetCrouchHeight() const { return mCrouchHeight; }
    float GetProneHeight() const { return mProneHeight; }
    float GetMoveSpeed() const { return mMoveSpeed; }
    float GetMoveDirection() const { return mMoveDirection; }
    // While an action runs its speed factor, else the current weapon's movement factor; the movers scale by it.
    float GetMoveSpeedScale() const { return mAction != nullptr ? mAction->GetSpeedFactor() : mMoveSpeedScale; }
    void SetMoveSpeedScale(float scale) { mMoveSpeedScale = scale; }
    float GetAimSpeedDivisor() const { return mAimSpeedDivisor; }
    void SetAimSpeedDivisor(float divisor);
    float GetPreviousAimSpeedDivisor() const { return mPreviousAimSpeedDivisor; }
    int32_t GetViewMode() const { return mViewMode; }
    void SetViewMode(int32_t mode) { mViewMode = mode; }
    int32_t GetEyeBone() const { return mEyeBone; }
    float GetCorpseTimer() const { return mCorpseTimer; }
    bool IsHeldWeaponDrawn() const { return mDrawHeldWeapon; }
    void SetHeldWeaponDrawn(bool drawn) { mDrawHeldWeapon = drawn; }
    // The body-drawing flag: set from construction, and set again by a rope climb as it ends.
    bool IsBodyDrawn() const { return mDrawBody; }
    void SetBodyDrawn(bool drawn) { mDrawBody = drawn; }
    bool IsHalted() const { return mHalted; }
    float GetBlinkTimer() const { return mBlinkTimer; }
    float GetBlinkDuration() const { return mBlinkDuration; }
    // The face's "blink" weight of the last face update: rising and falling over a blink, 1 once dead.
    float GetBlinkWeight() const { return mBlinkWeight; }
    uint32_t GetAnimationState() const { return mAnimationState; }
    void SetAnimationState(uint32_t state) { mAnimationState = state; }
    uint32_t GetAnimationSignals() const { return mAnimationSignals; }
    void SetAnimationSignals(uint32_t signals) { mAnimationSignals = signals; }
    uint32_t GetAnimationSignalsDone() const { return mAnimationSignalsDone; }
    void SetAnimationSignalsDone(uint32_t signals) { mAnimationSignalsDone = signals; }
    const Array<TimedStateBits>& GetTimedStateBits() const { return mTimedStateBits; }
    HitReactionController* GetHitReaction() const { return mHitReaction.get(); }
    ActorAction* GetAction() const { return mAction.get(); }
    // Takes the action, deleting a running one.
    void SetAction(std::unique_ptr<ActorAction> action);
    Entity* GetUseCandidate() const { return mUseCandidate.Get(); }
    void SetCarriedFlag(Entity* flag);
    AIStimulus* GetVisualStimulus() const { return mVisualStimulus; }
    AIStimulus* GetNoiseStimulus() const { return mNoiseStimulus; }
    const Array<String>& GetPickups() const { return mPickups; }
    const Array<AmmoPickup>& GetAmmoPickups() const { return mAmmoPickups; }
    int GetWeaponPickupCount() const { return mWeaponPickups.GetCount(); }
    LightingRecord& GetLighting() { return mLighting; }
    FaceController& GetFace() { return mFace; }
    AIObjectRef GetAIObjectRef() override { return mAIObjectRef; }

protected:
    // The actor's handling, then the face's expression set, the hit reaction, the resource's sounds and the first
    // blink.
    void OnInit(MsgInit& message);
    // The humanoid's own sounds start again in group 2.
    void StartResourceSounds();
    // Both stimuli go back to the pool.
    void ReleaseStimuli();
    // A speech sound playing stops, with its lip sync.
    void StopSpeech();
    void UpdateStimuli(float dt);
    void UpdateFace(float dt);
    // The network game's kill notice (when the hit killed) and hit report; nothing outside a network game or while
    // an event of another machine is applied.
    void ReportHitToNetwork(const HitInfo& hit, bool alive);
    // The frame's use step: the candidate search and start while alive, then the running action advanced.
    void UpdateUse(ControlState& control, float dt, bool alive);

    FaceController mFace;
    float mStandHeight = 1.95f;
    float mCrouchHeight = 1.3f;
    float mProneHeight = 0.6f;
    float mFallDamageStartDistance = 3.0f;
    float mFallDamageFactor = 1.0f;
    float mTorsoDamage = 1.0f;
    float mHeadDamage = 1.0f;
    float mLeftArmDamage = 1.0f;
    float mRightArmDamage = 1.0f;
    float mLeftLegDamage = 1.0f;
    float mRightLegDamage = 1.0f;
    Array<String> mPickups;
    Array<AmmoPickup> mAmmoPickups;
    Array<Counted<CoreObject>> mWeaponPickups;
    int32_t mStance = kStanceStand;
    int32_t mTargetStance = kStanceStand;
    float mStanceTimer = -1.0f;
    bool mMounted = false;
    float mMoveSpeedScale = 1.0f;
    std::unique_ptr<HitReactionController> mHitReaction;
    Array<TimedStateBits> mTimedStateBits;
    float mMoveSpeed = 0.0f;
    float mMoveDirection = 0.0f;
    int32_t mEyeBone = -1;
    float mAimSpeedDivisor = 1.0f;
    float mPreviousAimSpeedDivisor = 1.0f;
    int32_t mViewMode = 0;
    AIStimulus* mVisualStimulus = nullptr;
    float mVisualStimulusStrength = 1.0f;
    AIStimulus* mNoiseStimulus = nullptr;
    float mFootstepsNoise = 1.0f;
    float mSpeechNoise = 1.0f;
    AIObjectRef mAIObjectRef;
    Counted<Entity> mUseCandidate;
    std::unique_ptr<ActorAction> mAction;
    Counted<Entity> mCarriedFlag;
    float mCorpseTimer = 3.4028235e38f;
    bool mDrawHeldWeapon = true;
    bool mDrawBody = true;
    float mBlinkTimer = 0.0f;
    float mBlinkDuration = 0.0f;
    float mBlinkWeight = 0.0f;
    LightingRecord mLighting;
    bool mHalted = false;
};
