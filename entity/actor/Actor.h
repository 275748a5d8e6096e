#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "entity/animated/AnimatedEntity.h"
#include "entity/control/ControllerStack.h"
#include "entity/services/WeaponInstanceService.h"

#include <cstdint>

class ActorStatisticsService;
class EntityResource;
class HitInfo;
class ModelSetBinding;
class MsgInit;
class ObjectDatabase;
class Resource;
class SoundResource;
class WeaponFunctionService;
struct StreamingRequest;

// Where an actor looks from: the eye position, the unit view direction and the cosine and sine of half its view cone.
struct ActorEyeInfo
{
    Vector3 mPosition;
    Vector3 mDirection = Vector3(0.0f, 0.0f, 1.0f);
    float mHalfAngleCos = 0.0f;
    float mHalfAngleSin = 0.0f;

    void SetHalfAngle(float radians);
};

// The animated entity that lives and dies, carries weapons, aims, sees and is driven by a controller: the base of
// soldiers and players, sentry bots, vehicles, turrets and emplaced guns. It adds a two-part health (a static part and
// a recharging shield that takes damage first), an ordered list of weapons with a current one, aim limits, a cached
// eye frame, the animation's root motion gathered between moves, and a stack of controllers whose top fills the
// control state it reads each frame.
//
// Health: the sum of the two parts stays above 0 while the actor lives; death is final for the object (only a
// checkpoint load brings it back). Hits change health only where this machine decides hits
// (GameSystemService::IsAuthoritative) unless forced, and a player's actor reports hits and its death to the
// statistics linked to it (mStatistics; the game links it, nobody else) with the game event messages.
//
// Weapon use, each frame: Update switches to the wanted weapon and its animation set (UpdateWeapons), PostUpdate aims
// it and works the fire modes' triggers and reloads from the control state, and both raise animation signals that the
// state machine asks for through TestCondition (a one-shot signal stays true for every question until the next phase
// 0) and answers with events (OnAnimationEvent: reloads, firing allowed, weapon sounds, queued shots). A reload without
// animation takes 2.5 s (0.8 s for any fire mode after the first); one that waits for the animation's events ends
// after 8 s even when they never come. The actor a first-person view drives (the local-player flag bit) never pulls
// triggers here: its view does, and the actor only mirrors the signals.
//
// Weapons are held counted, in the order they were given; the current index is -1 for none and is not kept in range
// by the list (GetCurrentWeapon is the bounds check). A drop only marks a weapon; ProcessDroppedWeapons takes it out.
// Weapons are made by class name in the level's object database from the weapon resource of their name
// (WeaponInstanceService.h), so an actor whose level has no weapons gets none.
//
// The attributes that designers write in degrees are kept in radians (kDegreesToRadians, kRadiansToDegrees).
// Registered as "Actor", made by name. Main thread only.
class Actor : public AnimatedEntity
{
    DROVMARK_DECLARE_CLASS(Actor)

public:
    static constexpr uint32_t kClassFlags = 512;
    // pi / 180 rounded to a float (90 degrees are 1.5707964 radians); the way back is 180 / pi a step below its float.
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr float kRadiansToDegrees = 57.295776f;
    // The entity flag word's buddy bit, set by the script method "SetBuddy".
    static constexpr uint32_t kBuddyFlag = 0x8000;
    // The time of death while the actor has not died since its last MsgInit.
    static constexpr float kNeverDied = 3.4028235e38f;
    // The animation variables the aim writes.
    static constexpr int kAimHeadingVariable = 12;
    static constexpr int kAimPitchVariable = 14;
    // The controller kind UseAIController sets.
    static constexpr int32_t kControllerKindAI = 2;
    // mAnimationState's level bits: the primary fire held with a loaded, fireable fire mode; a bit the subclasses
    // set, cleared whenever a weapon becomes current.
    static constexpr uint32_t kStateFirePrimary = 0x40;
    static constexpr uint32_t kStateWeaponChosen = 0x80;
    // mAnimationSignals' one-shot bits (mAnimationSignalsDone takes them away at the next phase 0).
    static constexpr uint32_t kSignalReloadPrimary = 0x2;
    static constexpr uint32_t kSignalReloadSecondary = 0x4;
    static constexpr uint32_t kSignalFireSecondary = 0x8;
    static constexpr uint32_t kSignalWeaponCurrent = 0x40;
    // The conditions the actor answers and the variables its weapon use sets (the game's ids, AnimationNames.h).
    static constexpr int kConditionReload = 13;
    static constexpr int kConditionReloadPrimary = 14;
    static constexpr int kConditionReloadSecondary = 15;
    static constexpr int kConditionFirePrimary = 22;
    static constexpr int kConditionFireSecondary = 23;
    static constexpr int kFireSecondaryVariantVariable = 6;
    static constexpr int kReloadSecondaryVariantVariable = 7;
    // How long a reload without animation takes (the first fire mode, any other), and the most an animated one waits
    // for its events.
    static constexpr float kPrimaryReloadSeconds = 2.5f;
    static constexpr float kOtherReloadSeconds = 0.8f;
    static constexpr float kAnimatedReloadSeconds = 8.0f;
    // The sound kinds that play at the current weapon's muzzle, and the kind of the state machine's sounds.
    static constexpr int kSoundKindWeapon = 3;
    static constexpr int kSoundKindCombat = 4;
    static constexpr int kSoundKindAnimation = 6;

    Actor();
    // The weapon lists let go of their weapons and the controller stack of its controllers; then the animated entity.
    ~Actor() override;

    // CoreObject and Entity.
    // The entity's, then the controllers popped; unless the level's database is absent or being torn down, the
    // dropped weapons let go and every held weapon taken out of it; then both lists emptied.
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    // The request's priority raised by 2 for the animated entity's precache.
    void Precache(StreamingRequest* request) override;
    // A dead actor's body stays among the dead bodies.
    bool KeepAfterDeath() override { return true; }
    // Statistics (authoritative machine only), damage (unless a client and not forced), then the top controller's
    // OnHit; the answer is the controller's, false without one.
    bool ReceiveHit(const HitInfo& hit) override;
    // Clears immortality and sends itself a forced hit of the largest amount.
    void Kill() override;
    float GetTuningValue() override { return 15.0f; }
    // Clears the root motion, then the entity's teleport.
    Vector3* Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity) override;
    void Update(float dt) override;
    void UpdatePhase(int phase, float dt) override;
    void LateUpdate(float) override {}
    // Weapon use: aims the current weapon, updates it and works each fire mode's trigger and reload. Nothing unless
    // alive with a current weapon.
    void PostUpdate(float dt) override;
    // The animated entity's, also re-allowing fire; a set whose name (without regard to case) is current already is
    // not set again and answers false. When the state was not kept the animation state and signals start afresh.
    bool SetModelSet(const String& name, bool keepIfSame, bool& stateKept, bool& skeletonChanged) override;
    // The message-handler hooks: an action of the name, else the reload and fire signals (conditions 13 to 15, 22
    // and 23); the reload, firing and weapon-sound events; the state machine's sounds as kind 6.
    bool TestCondition(CoreObject* sender, const String& name, int id) override;
    int OnAnimationEvent(CoreObject* sender, const String& text) override;
    void OnSound(Resource* sound) override;
    using AnimatedEntity::PlaySound;
    // The actor's reset, which checkpoint loading calls: sounds, eye cache, animation signals, state machine, the
    // controller's control state, firing allowed.
    void StopAllSounds() override;
    // The animated entity's, then SetupHitZones.
    void SetResource(EntityResource* resource) override;
    // The checkpoint record: the animated entity's, then the weapons (count, names, per weapon its ammunition
    // numbers), the current weapon, health, immortality, aim and its limits, radius and push priority, and the
    // controller stack's record. LoadState reads the actor's part whole and checks it before it applies any of it: a
    // record cut short, a count beyond the bytes left, weapon and name counts that differ, an odd ammunition list or
    // one that does not fit its weapon's fire modes fails the stream ("Corrupt save game") and leaves the actor's
    // weapons, members and controllers as they were. Applied, it resets the actor, makes the weapons afresh and
    // hands the top controller the restored weapon choice.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // The actor's own operations, in the order of its table.
    // The eye frame, computed by ComputeEyeInfo at most once per frame (Update invalidates it).
    const ActorEyeInfo& GetEyeInfo();
    // Eye at the position, looking along the heading plus the aim heading and up by the aim pitch.
    virtual void ComputeEyeInfo();
    // An AI controller of the base name with the difficulty's suffix when the level has such an AI resource, else of
    // the base name.
    virtual void UseAIController(const String& baseName);
    virtual void SetFiringAllowed(bool allowed) { mFiringAllowed = allowed; }
    // Adds the weapon's body animation sets to the resource and takes its aim limits from them.
    virtual void PrepareWeapon(WeaponInstanceService* weapon);
    // Inserts at the index (-1 the end), keeping the same weapon current; the last index.
    virtual int InsertWeapon(WeaponInstanceService* weapon, int index);
    // A weapon made from the level's weapon resource of the name with the ammunition given, appended; false when the
    // level has no such resource.
    virtual bool AddWeapon(const String& name, int primaryAmmo, int secondaryAmmo);
    // Marks the weapon at the index for removal; an index outside the list is ignored.
    virtual void DropWeapon(int index);
    // The weapon pickups' hooks; nothing in an actor. TakeWeapon adds the weapon of the name with the rounds per fire
    // mode and answers the name of the weapon it dropped to make room (its rounds per fire mode, clip plus spare, into
    // droppedAmmo), empty when it dropped none; InsertPickedWeapon answers the weapon that no longer fits.
    virtual String TakeWeapon(const String& name, const Array<int32_t>& ammo, Array<int32_t>& droppedAmmo)
    {
        (void)name;
        (void)ammo;
        (void)droppedAmmo;
        return String();
    }
    virtual WeaponInstanceService* InsertPickedWeapon(WeaponInstanceService* weapon)
    {
        (void)weapon;
        return nullptr;
    }
    // Told when a weapon's animation set becomes current; nothing here.
    virtual void UpdateUseBits(const String&) {}
    // Processes the pending drops, selects the wanted weapon and, when its animation set exists, makes that set
    // current and the weapon ready on it. Nothing while the resource's model sets are not all named.
    virtual void UpdateWeapons(int wantedWeaponIndex);
    // Points the current weapon from the world transform, the yaw and the aim.
    virtual void UpdateWeaponAim();
    // Fire mode i of the current weapon may fire: present, not reloading, not blocked, armed when it must be, and
    // the other of a two-mode weapon (unless primary) not reloading. Always true without a binding.
    virtual bool CanFire(int fireMode);
    // Fire mode i wants and may start a reload: its clip not full, not reloading, and (when its reload is animated)
    // the state machine in a state that reloads.
    virtual bool CanReload(int fireMode);
    // Some fire mode's fire button is down and it can fire with rounds in its clip.
    virtual bool WantsToFire();
    // A "Fire<d>" event queues a shot on fire mode d of the weapon (while alive); false for anything else.
    virtual bool OnWeaponAnimationEvent(const String& name, WeaponInstanceService* weapon);
    // Kinds 3 and 4 play at the current weapon's muzzle (unowned and unplaced for the local player); the rest at the
    // entity.
    virtual void PlaySound(SoundResource* sound, int kind);
    // The current weapon's animation record says fire mode 0 or 1 reloads by animation.
    bool ReloadIsAnimated(int fireMode) const;
    virtual float GetHealth() { return mHealthDynamic + mHealthStatic; }
    // The name of a hit zone; every zone is "Unknown" here.
    virtual const char* GetHitZoneName(int zone);
    virtual float GetMaxHealth() { return mHealthDynamicMax + mHealthStaticMax; }
    // Refills the shield and sets the rest of the total to the static part, capped at its maximum. Nothing when dead.
    virtual void SetHealth(float health);
    // Sets the static part; when the sum would not stay above 0 the actor dies, or an immortal one keeps 1.0.
    virtual void SetStaticHealth(float value);
    // The shield absorbs first and any damage restarts its recharge delay; forced damage empties both. Nothing for
    // an amount of 0 or less.
    virtual void ApplyDamage(bool forced, float amount);
    // The playable character (0 none).
    virtual int GetCharacter() { return 0; }
    // The AI body that hears of weapon changes; none here.
    virtual CoreObject* GetAIBody() { return nullptr; }
    // The aim profile the AI bodies aim this actor with once they are given it; none here.
    virtual CoreObject* GetAIAimProfile() const { return nullptr; }
    virtual float GetMaxTurnSpeed() { return mMaxTurnSpeed; }
    // The current weapon's limits when it has a weapon, else the actor's own.
    virtual float GetMaxAimHeadingSpeed();
    virtual float GetMaxAimPitchSpeed();
    virtual float GetMinAimSpeed();
    virtual void GetAimHeadingRange(float& minimum, float& maximum);
    virtual void GetAimPitchRange(float& minimum, float& maximum);
    // Keeps its place in the table; nothing asks it.
    virtual int ReservedQuery() { return 0; }
    // The pickups' hooks: a plain actor takes no pickups.
    virtual bool WantsHealth() { return false; }
    virtual bool WantsAmmo(int) { return false; }
    virtual void TakeAmmo(int, int, CoreObject*) {}
    virtual bool WantsHandGrenades() { return false; }
    virtual void TakeHandGrenades(int, CoreObject*) {}
    // What the weapon pickup of the weapon with the rounds per fire mode would give: 0 its ammunition, 1 the weapon,
    // 2 the weapon in place of the current one, 3 nothing; true unless 3.
    virtual bool EvaluateWeaponPickup(Entity* pickup, const String& weaponName, const Array<int32_t>& ammo,
                                      const ControlState& control, int& reason)
    {
        (void)pickup;
        (void)weaponName;
        (void)ammo;
        (void)control;
        reason = 0;
        return false;
    }
    virtual bool HasFreeWeaponSlot() { return false; }
    virtual bool AddLaserCharges(int) { return false; }
    virtual void SetupHitZones() {}
    // Copies the gathered root motion out, clearing it when asked.
    virtual void TakeRootMotion(Vector3& translation, Quaternion& rotation, bool reset);
    // After the alive flag was cleared: the statistics, the time of death, the mover let go, the fire modes reset, the
    // top controller told.
    virtual void OnDeath();
    virtual void OnModelSetChanged(ModelSetBinding*) {}
    virtual void SetupTargetPoints() {}

    // Aim, eye frame and target points.
    // The aim within GetAimHeadingRange: clamped to a range narrower than a full turn, else (a full turn, or an empty
    // range before the attribute defaults apply) wrapped into [-pi, pi].
    void SetAimHeading(float heading);
    // The aim pitch clamped to GetAimPitchRange, or wrapped as the heading is when that range is empty.
    void SetAimPitch(float pitch);
    // The frame's aim from the control state: to its angles when they are absolute, else by its rates at the
    // current limits' speeds.
    void UpdateAim(const ControlState& control, float dt);
    // The bones of the model others aim at (mTargetPoints) and see (mBodyPoints), carried into the world. An index
    // outside a list gives the actor's position for a target point and the middle of its body for a body point.
    // Virtual for the actors that place their points otherwise.
    virtual int GetTargetPointCount() const { return mTargetPoints.GetCount(); }
    virtual Vector3 GetTargetPointPosition(int index);
    // With no points of either list the middle of the body stands for the whole actor: 1.
    virtual int GetBodyPointCount() const;
    virtual Vector3 GetBodyPointPosition(int index);
    // Every point the AI's view and explosions test: the body points, then the target points.
    int GetAimPointCount() const { return GetBodyPointCount() + GetTargetPointCount(); }
    Vector3 GetAimPointPosition(int index);

    // The weapon list.
    // Adds a weapon's animation sets (body or hands record) to the entity resource the binding holds, one per
    // interaction mode the record has a state machine for; nothing when the resource has them already.
    static void BindWeaponAnimationSets(EntityResource* resource, ModelSetBinding* binding,
                                        WeaponInstanceService* weapon, bool body);
    void DropAllWeapons();
    // Takes the dropped weapons out of the list and the level; the current index is left as it is.
    void ProcessDroppedWeapons();
    // Clamps the index to the list; stops the old weapon's sounds and reloads.
    void SelectWeapon(int index);
    WeaponInstanceService* FindWeapon(const String& name) const;
    bool HasWeapon(const String& name) const { return FindWeapon(name) != nullptr; }
    // Script method "AddAmmo": false when no weapon has the name.
    bool AddAmmo(const char* name, int primaryAmmo, int secondaryAmmo);
    bool FirstWeaponIsType13() const;
    int FirstWeaponAmmo() const;
    // Every reloading fire mode re-activated, every firing one stopped.
    void ResetWeaponFunctions();
    // The weapons' names in order, and per weapon its spare and clip counts per fire mode (0, 0 for a fire mode that
    // shares the primary's).
    void GetWeaponState(Array<String>& names, Array<Array<int32_t>>& ammunition) const;
    // Adds the named weapons and their ammunition within each fire mode's limits. A state whose lists disagree in
    // length, or whose ammunition for a weapon does not match its fire modes, is corrupt: nothing is applied, and the
    // answer is false.
    bool SetWeaponState(const Array<String>& names, const Array<Array<int32_t>>& ammunition);
    WeaponInstanceService* GetCurrentWeapon() const;
    int GetCurrentWeaponIndex() const { return mCurrentWeapon; }
    int GetWeaponCount() const { return mWeapons.GetCount(); }
    WeaponInstanceService* GetWeapon(int index) const { return mWeapons[index].Get(); }
    int GetDroppedWeaponCount() const { return mDroppedWeapons.GetCount(); }

    // Script methods and the operations other classes call.
    float GetTimeSinceDeath();
    void SetImmortal(bool immortal) { mImmortal = immortal; }
    void SetBuddy(bool buddy);
    void AddWeaponScript(const char* name, int primaryAmmo, int secondaryAmmo);
    // Script method "GetAI": FindAIAgent's answer.
    CoreObject* GetAI() const { return FindAIAgent(); }
    CoreObject* GetGameObject() { return this; }
    void SetAnimationVariable(int id, float value);
    // Teleports to the level's spawn point of the name, clearing the velocity; nothing when there is none.
    void TeleportToSpawnPoint(const String& name);

    // The attribute accessors: degrees outside, radians inside.
    float GetMaxTurnSpeedDegrees() const { return mMaxTurnSpeed * kRadiansToDegrees; }
    void SetMaxTurnSpeedDegrees(float degrees) { mMaxTurnSpeed = degrees * kDegreesToRadians; }
    float GetMaxAimHeadingSpeedDegrees() const { return mMaxAimHeadingSpeed * kRadiansToDegrees; }
    void SetMaxAimHeadingSpeedDegrees(float degrees) { mMaxAimHeadingSpeed = degrees * kDegreesToRadians; }
    float GetMaxAimPitchSpeedDegrees() const { return mMaxAimPitchSpeed * kRadiansToDegrees; }
    void SetMaxAimPitchSpeedDegrees(float degrees) { mMaxAimPitchSpeed = degrees * kDegreesToRadians; }
    float GetMinAimSpeedDegrees() const { return mMinAimSpeed * kRadiansToDegrees; }
    void SetMinAimSpeedDegrees(float degrees) { mMinAimSpeed = degrees * kDegreesToRadians; }
    FloatRange GetAimHeadingRangeDegrees() const;
    void SetAimHeadingRangeDegrees(const FloatRange& degrees);
    FloatRange GetAimPitchRangeDegrees() const;
    void SetAimPitchRangeDegrees(const FloatRange& degrees);
    // The actor's own pitch range in radians (the first-person view narrows it as its player crouches).
    void GetOwnAimPitchRange(float& minimum, float& maximum) const
    {
        minimum = mAimPitchRange[0];
        maximum = mAimPitchRange[1];
    }
    void SetAimPitchRange(float minimum, float maximum)
    {
        mAimPitchRange[0] = minimum;
        mAimPitchRange[1] = maximum;
    }
    float GetViewConeAngleDegrees() const { return mViewConeAngle * kRadiansToDegrees; }
    void SetViewConeAngleDegrees(float degrees) { mViewConeAngle = degrees * kDegreesToRadians; }
    float GetStaticHealthMax() const { return mHealthStaticMax; }
    void SetStaticHealthAttribute(float value);
    float GetDynamicHealthMax() const { return mHealthDynamicMax; }
    void SetDynamicHealthAttribute(float value) { mHealthDynamic = mHealthDynamicMax = value; }

    float GetStaticHealth() const { return mHealthStatic; }
    float GetDynamicHealth() const { return mHealthDynamic; }
    float GetRechargeCountdown() const { return mRechargeCountdown; }
    bool IsImmortal() const { return mImmortal; }
    float GetTimeOfDeath() const { return mTimeOfDeath; }
    float GetAimHeading() const { return mAimHeading; }
    float GetAimPitch() const { return mAimPitch; }
    void SetAim(float heading, float pitch)
    {
        mAimHeading = heading;
        mAimPitch = pitch;
    }
    float GetViewConeAngle() const { return mViewConeAngle; }
    float GetOffensiveCapability() const { return mOffensiveCapability; }
    float GetDefensiveCapability() const { return mDefensiveCapability; }
    bool IsEyeInfoValid() const { return mEyeInfoValid; }
    bool IsFiringAllowed() const { return mFiringAllowed; }
    uint32_t GetAnimationState() const { return mAnimationState; }
    uint32_t GetAnimationSignals() const { return mAnimationSignals; }
    uint32_t GetAnimationSignalsDone() const { return mAnimationSignalsDone; }
    ControllerStack& GetControllers() { return mControllers; }
    // A player's actor ignores its own animation events: its view's hands drive its weapons.
    void SetAnimationEventsEnabled(bool enabled) { mAnimationEventsEnabled = enabled; }
    bool AreAnimationEventsEnabled() const { return mAnimationEventsEnabled; }
    // The player's statistics; not counted.
    ActorStatisticsService* GetStatistics() const { return mStatistics; }
    void SetStatistics(ActorStatisticsService* statistics) { mStatistics = statistics; }
    // What the movers' push-out reads: 0 is never pushed, and an actor pushes only those of its priority or lower.
    float GetCollisionRadius() const { return mCollisionRadius; }
    int32_t GetPushPriority() const { return mPushPriority; }
    void SetCollisionRadius(float radius) { mCollisionRadius = radius; }
    void SetPushPriority(int32_t priority) { mPushPriority = priority; }

    // The AI agent that drives the actor: the first controller's (GetAgent, null for every kind but the AI
    // controller), null with no controller. A controller further down is not asked.
    CoreObject* FindAIAgent() const;
    // The AI forwarders: each calls the agent's script method of the same name (FindAIAgent) with the same
    // arguments and answers its result; without an agent, or when the agent has no such method, they do nothing and
    // answer false, 0 or the empty text.
    void StartCommandSequence();
    void EndCommandSequence();
    void StartPrioritizedCommandSequence(const char*);
    void CancelOrders();
    void OrderCustom(float, float);
    void SetStealth();
    void SetEngageAtWill();
    void SetRallyPoint(const char*);
    void SetPreferredSquad(CoreObject*);
    void SetAreaOfOperation(const char*, float, const char*);
    void ClearAreaRestrictions();
    void OrderDelay(float);
    void OrderPatrol(const char*);
    void OrderSinglePatrol(const char*);
    void OrderScan(const char*);
    void OrderScanInHeading(const char*);
    void OrderScanEntity(const char*);
    void OrderWander(const char*);
    void SetWanderMarkers(const char*);
    void OrderMoveTo(const char*);
    void OrderMoveTo2(const char*, const char*);
    void OrderMoveToEntity(const char*, const char*);
    void OrderFlee(const char*, float);
    void OrderAttackMarker(const char*, const char*, const char*, const char*, const char*);
    void OrderAttackEntity(const char*);
    void OrderCloseCombatAttack(const char*);
    void OrderTakeCover(const char*, float);
    void OrderUseOrderedObject(const char*, const char*);
    void OrderUseEmplacedWeapon(const char*);
    void OrderTalk(const char*, const char*);
    void OrderTalk2(const char*, const char*, const char*);
    void OrderPlayAnimation(const char*, float);
    void OrderUseIdleObject(const char*, int);
    void ForceAlertLevel(const char*);
    void AlertFor(const char*);
    void AlertForSquad(CoreObject*);
    void AlertForEntity(const char*);
    void Say(const char*);
    void Say2(const char*, const char*, const char*);
    bool HasSpotted(const char*);
    bool IsPerceiving(const char*);
    String GetAlertLevel();
    int TestAlertLevel(const char*);
    void OrderReportToScript(const char*);
    void SetVoiceID(int);
    void SetFallbackVoiceID(int);
    void SetIndividualResource(const char*);
    void SetTalkPartners(const char*);
    void ClearTalkStates();
    void AddTalkState(const char*);
    void LookAtTalkPartners(bool);

protected:
    // The animated entity's handling, then the time of death reset, the default controller pushed (and on it the
    // one the "Controller" attribute names) and both health parts full.
    void OnInit(MsgInit& message);
    // Pushes a controller of the class mControllerClassName names, unless the stack holds one of it already; a name
    // that is no controller class is reported and pushes nothing.
    void PushNamedController();
    // The root translation of a phase rotated by the yaw into the gathered motion.
    void GatherRootTranslation(const Vector3& translation);
    // The entry of the weapon in the list, or -1.
    int IndexOfWeapon(const WeaponInstanceService* weapon) const;
    // The AI body stops offering the fire modes of a weapon that left the list.
    void ForgetAIFireModes(WeaponInstanceService* weapon);
    // The level's database while it may be changed; null when there is none or it is being torn down, when nothing
    // is to be taken out of it.
    static ObjectDatabase* ChangeableLevelDatabase();
    // The weapon's aim limits from its body animation record, in radians; nothing without one.
    static void RefreshAimLimits(WeaponInstanceService* weapon);
    // Sets or clears level bits of mAnimationState.
    void SetAnimationStateBits(uint32_t bits, bool set)
    {
        mAnimationState = set ? mAnimationState | bits : mAnimationState & ~bits;
    }
    // Raises a one-shot signal, or withdraws it for this frame.
    void RaiseAnimationSignal(uint32_t bits, bool raise)
    {
        (raise ? mAnimationSignals : mAnimationSignalsDone) |= bits;
    }
    // Sends the message to the statistics when the actor has them.
    void TellStatistics(MsgBase& message);

    float mCollisionRadius = 0.0f;
    int32_t mPushPriority = 1;
    ControllerStack mControllers;
    float mMaxTurnSpeed = 0.0f;
    Vector3 mRootMotionTranslation;
    Quaternion mRootMotionRotation = Quaternion::Identity;
    bool mAnimationEventsEnabled = true;
    Array<Counted<WeaponInstanceService>> mWeapons;
    Array<Counted<WeaponInstanceService>> mDroppedWeapons;
    int32_t mCurrentWeapon = -1;
    bool mFiringAllowed = true;
    Array<int32_t> mTargetPoints;
    Array<int32_t> mBodyPoints;
    float mOffensiveCapability = 0.5f;
    float mDefensiveCapability = 0.5f;
    float mViewConeAngle = 0.0f;
    ActorEyeInfo mEyeInfo;
    bool mEyeInfoValid = false;
    float mHealthDynamic = 0.0f;
    float mHealthDynamicMax = 0.0f;
    float mRechargeDelay = 4.0f;
    float mRechargeSpeed = 4.0f;
    float mHealthStatic = 0.0f;
    float mHealthStaticMax = 0.0f;
    float mRechargeCountdown = 0.0f;
    bool mImmortal = false;
    float mAimHeading = 0.0f;
    float mAimPitch = 0.0f;
    float mMaxAimHeadingSpeed = 0.0f;
    float mMaxAimPitchSpeed = 0.0f;
    float mMinAimSpeed = 0.0f;
    float mAimHeadingRange[2] = {};
    float mAimPitchRange[2] = {};
    uint32_t mAnimationState = 0;
    uint32_t mAnimationSignals = 0;
    uint32_t mAnimationSignalsDone = 0;
    ActorStatisticsService* mStatistics = nullptr;
    float mTimeOfDeath = kNeverDied;
    String mControllerClassName;
};
